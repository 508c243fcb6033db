/*
 * Keeps a pixmap, a size, an offset and a sub-frame index, and paints from them on demand. Setting
 * the pixmap resets the size to the sub-frame's natural one; setSize then stretches the drawing.
 * Offset and size form both the bounding rectangle and the target of the stretched sub-frame.
 */
#include "ninepatchimageitem.h"

#include "frameimage.h"

#include <QPainter>

class NinePatchImageItemPrivate {
public:
    QPixmap pixmap;
    QSizeF size;
    QPointF offset;
    int smooth = 0;
    int subIdx = 0;
};

NinePatchImageItem::NinePatchImageItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_d(std::make_unique<NinePatchImageItemPrivate>())
{
}

NinePatchImageItem::NinePatchImageItem(const QPixmap& pixmap, QGraphicsItem* parent)
    : NinePatchImageItem(parent)
{
    setPixmap(pixmap);
}

NinePatchImageItem::~NinePatchImageItem() = default;

void NinePatchImageItem::setPixmap(const QPixmap& pixmap)
{
    m_d->pixmap = pixmap;
    setSize(QSizeF(frameimage::naturalSize(pixmap, m_d->subIdx)));
    // setSize returns early when the new picture has the old size, so the repaint is requested
    // here too.
    update();
}

QPixmap NinePatchImageItem::pixmap() const
{
    return m_d->pixmap;
}

void NinePatchImageItem::setSize(const QSizeF& size)
{
    if (size == m_d->size)  // QSizeF compares fuzzily
        return;
    // The scene has to be told before the size changes, since boundingRect() is computed from it.
    prepareGeometryChange();
    m_d->size = size;
    update();
}

QSizeF NinePatchImageItem::size() const
{
    return m_d->size;
}

int NinePatchImageItem::subIdx() const
{
    return m_d->subIdx;
}

void NinePatchImageItem::setSubIdx(int index)
{
    m_d->subIdx = index;
    update();
}

QRectF NinePatchImageItem::boundingRect() const
{
    return QRectF(m_d->offset, m_d->size);
}

void NinePatchImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_d->smooth == 1);
    if (frameimage::hasStretchInfo(m_d->pixmap)) {
        if (m_d->subIdx >= 0)
            frameimage::drawSubFrame(painter, m_d->pixmap, m_d->subIdx, boundingRect().toRect());
        return;
    }
    painter->drawPixmap(m_d->offset, m_d->pixmap);
}
