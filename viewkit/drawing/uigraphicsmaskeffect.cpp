/*
 * Renders the source item into an image, lets the mask stretched over it decide the alpha, and
 * paints the result in device coordinates.
 */
#include "uigraphicsmaskeffect.h"

#include "framedrawer.h"
#include "frameimage.h"

#include <QImage>
#include <QPainter>

UIGraphicsMaskEffect::UIGraphicsMaskEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

UIGraphicsMaskEffect::~UIGraphicsMaskEffect() = default;

QPixmap UIGraphicsMaskEffect::mask() const
{
    return m_mask;
}

void UIGraphicsMaskEffect::setMask(QPixmap mask)
{
    m_mask = mask;
    update();
    Q_EMIT maskChanged();
}

void UIGraphicsMaskEffect::draw(QPainter* painter)
{
    // Device coordinates pair with the identity transform below, so the
    // masked picture lands where the item is, wherever that is in the scene.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    // The format needs an alpha channel, or the mask could make nothing transparent.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    {
        QPainter maskPainter(&image);
        // The result takes the mask's alpha: an opaque picture pixel under mask alpha 128 keeps
        // its colour at alpha 128, and under alpha 0 it vanishes.
        maskPainter.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
        if (frameimage::hasStretchInfo(m_mask))
            frameimage::drawSubFrame(&maskPainter, m_mask, 0, image.rect());
        else
            FrameDrawer(m_mask, FrameDrawer::NinePieces).paint(&maskPainter, image.rect(), QMargins(), 0);
    }
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    // The caller goes on using this painter, so its transform is put back.
    painter->setWorldTransform(world);
}
