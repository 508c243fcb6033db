#pragma once
// A graphics item that shows one sub-frame of a frame image at any size.

#include "viewkit_global.h"

#include <QGraphicsObject>
#include <QPixmap>

#include <memory>

class NinePatchImageItemPrivate;

class VIEWKIT_EXPORT NinePatchImageItem : public QGraphicsObject {
    Q_OBJECT
    Q_PROPERTY(int subIdx READ subIdx WRITE setSubIdx)

public:
    explicit NinePatchImageItem(QGraphicsItem* parent = nullptr);
    NinePatchImageItem(const QPixmap& pixmap, QGraphicsItem* parent = nullptr);
    ~NinePatchImageItem() override;

    // Takes the pixmap and sizes the item to the natural size of sub-frame subIdx.
    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const;

    void setSize(const QSizeF& size);
    QSizeF size() const;

    // Which sub-frame is drawn; the size stays as it is.
    int subIdx() const;
    void setSubIdx(int index);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    std::unique_ptr<NinePatchImageItemPrivate> m_d;
};
