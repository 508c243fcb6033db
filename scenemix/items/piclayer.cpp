/*
 * Fits a picture into the preview and keeps a copy scaled to the layer, so that painting needs no
 * scaling from the source. setPicture takes a shared picture from the scene, sizes the layer from
 * the file's dimensions and lets rescale build the copy. If decoding is still under way, the copy
 * stays empty until onPictureDecoded builds it. Resizing uses a fast scale, which on_sigResizedOk
 * replaces with a smooth one. Opacity is applied in paint and is not part of the copy.
 */
#include "piclayer.h"

#include "basiclayer_p.h"
#include "layermenu.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "scenemixtuning.h"
#include "scenepictures.h"

#include <QPainter>

#include <cmath>
#include <memory>

class PicLayerPrivate : public BasicLayerPrivate {
public:
    std::shared_ptr<const ScenePicture> picture;  // null when the path names none
    QPixmap shown;   // the source at the layer's size
    QString path;
    int alpha = 100;

    // The picture's image; null until it is decoded.
    QImage source() const { return picture ? picture->image() : QImage(); }
};

namespace {

// Rounds towards zero, so 187.5 becomes 187 and a computed side does not exceed its exact value.
int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Width over `maxWidth` becomes it, then height over `maxHeight` becomes it,
// the other side following the aspect ratio.
QSize boundedSize(QSize size, double aspect, int maxWidth, int maxHeight)
{
    if (size.width() > maxWidth)
        size = QSize(maxWidth, truncated(maxWidth / aspect));
    // This tests the size left by the width step. For 500 x 1000 within 375 x 210, the width step
    // gives 375 x 750, and this one gives 105 x 210. It can only narrow the picture further, so
    // the width limit still holds.
    if (size.height() > maxHeight)
        size = QSize(truncated(aspect * maxHeight), maxHeight);
    return size;
}

} // namespace

PicLayer::PicLayer(QGraphicsItem* parent, PreviewCenterData* center)
    : BasicLayer(*new PicLayerPrivate, parent, center)
{
    connect(menu(), &LayerMenu::sigEditTriggered, this, &PicLayer::onEdit);
    connect(menu(), &LayerMenu::sigDeleteTriggered, this, &PicLayer::onDelete);
    connect(this, &BasicLayer::sigResizedOk, this, &PicLayer::on_sigResizedOk);
    // The signal covers all of the scene's pictures, so the slot has to pick out its own.
    if (center)
        connect(center->pictures(), &ScenePictures::decoded, this, &PicLayer::onPictureDecoded);
}

PicLayer::~PicLayer() = default;

void PicLayer::showMenu()
{
    menu()->popupMenu();
}

QString PicLayer::path() const
{
    return d_func()->path;
}

int PicLayer::alpha() const
{
    return d_func()->alpha;
}

void PicLayer::setAlpha(int alpha)
{
    d_func()->alpha = alpha;
    // Makes a smooth copy again, replacing one that a resize may have left from the fast scale.
    rescale(Qt::SmoothTransformation);
    Q_EMIT sigAlphaChanged(alpha);
}

QPixmap PicLayer::shownPixmap() const
{
    return d_func()->shown;
}

QSize PicLayer::pictureSize() const
{
    return d_func()->source().size();
}

bool PicLayer::fittedSize(const QString& path, QSize& size) const
{
    return fittedSizeOf(readPictureSize(path), size);
}

bool PicLayer::hasPictureFile() const
{
    return d_func()->picture != nullptr;
}

bool PicLayer::fittedSizeOf(const QSize& picture, QSize& size) const
{
    // Also keeps a zero height out of the division below. The caller's size is left untouched on
    // failure.
    if (picture.isEmpty())
        return false;
    const double aspect = static_cast<double>(picture.width()) / picture.height();
    if (canEditSize()) {
        size = boundedSize(picture, aspect, scenemix::tuning::kEditablePictureMaxWidth,
                           scenemix::tuning::kEditablePictureMaxHeight);
        return true;
    }
    // Without preview data, or with a canvas side of zero, a 1920 x 1080 canvas is assumed, which
    // also keeps the divisor below from being zero.
    QSize canvas = centerData() ? centerData()->canvasSize() : QSize();
    if (canvas.width() == 0 || canvas.height() == 0)
        canvas = QSize(1920, 1080);
    const float canvasHeight = static_cast<float>(canvas.height());
    // Apart from rounding, canvasHeight cancels out and the factor is kPreviewHeight / 1080. The
    // canvas size therefore takes effect through the limits passed to boundedSize.
    const double factor = (scenemix::tuning::kPreviewHeight / canvasHeight) * (canvasHeight / 1080.0);
    const QSize scaled(truncated(picture.width() * factor), truncated(picture.height() * factor));
    size = boundedSize(scaled, aspect, canvas.width(), canvas.height());
    return true;
}

void PicLayer::setPicture(const QString& path, bool resize)
{
    PicLayerPrivate* d = d_func();
    // The same path changes nothing and sends no signal, even when a resize is asked for.
    if (path == d->path)
        return;
    d->path = path;
    ScenePictures* pictures = centerData() ? centerData()->pictures() : nullptr;
    d->picture = pictures ? pictures->picture(path) : nullptr;
    QSize fitted;
    if (d->picture && fittedSizeOf(d->picture->fileSize(), fitted) && resize) {
        setWidth(fitted.width());
        setHeight(fitted.height());
        // The ratio comes from the truncated sides, not from the file. A 1000 x 500 picture fitted
        // to 375 x 187 gives about 2.005 instead of 2, which matches the layer's real shape.
        if (fitted.height() > 0)
            setAspectRatio(static_cast<double>(fitted.width()) / fitted.height());
    }
    // Nothing is shown until the picture is decoded: onPictureDecoded shows it then.
    fitInsideParent();
    // A picture that is already decoded is shown at once. Otherwise this clears the copy, so the
    // previous path's picture does not stay on view.
    rescale(Qt::SmoothTransformation);
    Q_EMIT sigPicPathChanged(path);
}

void PicLayer::rescale(Qt::TransformationMode mode)
{
    PicLayerPrivate* d = d_func();
    const QImage source = d->source();
    if (source.isNull() || width() <= 0 || height() <= 0) {
        d->shown = QPixmap();
        return;
    }
    d->shown = QPixmap::fromImage(source.scaled(width(), height(), Qt::IgnoreAspectRatio, mode));
}

void PicLayer::onPictureDecoded(const ScenePicture* picture)
{
    // Comparing addresses ignores other layers' pictures and a late decode of a path this layer
    // has since left. The null test is needed because a null argument would equal the pointer of a
    // layer without a picture.
    if (!picture || picture != d_func()->picture.get())
        return;
    rescale(Qt::SmoothTransformation);
    update();
}

void PicLayer::onEdit()
{
    Q_EMIT editLayer(this);
}

void PicLayer::onDelete()
{
    Q_EMIT needToBeDelete(this);
}

void PicLayer::on_picChanged(QString imagePath)
{
    setPicture(imagePath, true);
    update();
}

void PicLayer::on_alphaChanged(int alpha)
{
    setAlpha(alpha);
    update();
}

void PicLayer::on_sigResizedOk(QRectF newRc)
{
    PicLayerPrivate* d = d_func();
    const QImage source = d->source();
    // A side below one pixel would truncate to zero, so the present copy is kept. rescale, by
    // contrast, clears it.
    if (source.isNull() || newRc.width() < 1.0 || newRc.height() < 1.0)
        return;
    // Scaling starts from the source and not from the shown copy, so repeated resizes do not add
    // up their losses.
    d->shown = QPixmap::fromImage(source.scaled(truncated(newRc.width()), truncated(newRc.height()),
                                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void PicLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const PicLayerPrivate* d = d_func();
    painter->save();
    if (d->alpha < 100)
        painter->setOpacity(d->alpha / 100.0);
    // The copy is stretched to the layer's current size, which covers a moment when the two
    // differ. An empty copy draws nothing.
    painter->drawPixmap(QRect(0, 0, width(), height()), d->shown);
    painter->restore();
    BasicLayer::paint(painter, option, widget);
}

void PicLayer::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    BasicLayer::resizeEvent(event);
    rescale(Qt::FastTransformation);
}
