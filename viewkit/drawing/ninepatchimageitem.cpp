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
    , d(new NinePatchImageItemPrivate)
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
    d->pixmap = pixmap;
    setSize(QSizeF(frameimage::naturalSize(pixmap, d->subIdx)));
    update();
}

QPixmap NinePatchImageItem::pixmap() const
{
    return d->pixmap;
}

void NinePatchImageItem::setSize(const QSizeF& size)
{
    if (size == d->size)  // QSizeF compares fuzzily
        return;
    prepareGeometryChange();
    d->size = size;
    update();
}

QSizeF NinePatchImageItem::size() const
{
    return d->size;
}

int NinePatchImageItem::subIdx() const
{
    return d->subIdx;
}

void NinePatchImageItem::setSubIdx(int index)
{
    d->subIdx = index;
    update();
}

void NinePatchImageItem::setSmoothDrawing(bool smooth)
{
    d->smooth = smooth ? 1 : 0;
    update();
}

QRectF NinePatchImageItem::boundingRect() const
{
    return QRectF(d->offset, d->size);
}

void NinePatchImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, d->smooth == 1);
    if (frameimage::hasStretchInfo(d->pixmap)) {
        if (d->subIdx >= 0)
            frameimage::drawSubFrame(painter, d->pixmap, d->subIdx, boundingRect().toRect());
        return;
    }
    painter->drawPixmap(d->offset, d->pixmap);
}
