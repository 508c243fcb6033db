#pragma once
// The game (desktop video) layer's item: the latest frame the composition
// hands over, drawn unscaled, or a grey placeholder with a note until the
// first frame. It is never edited or deleted from its menu.

#include "basiclayer.h"
#include "cmlayer.h"
#include "sigslot.h"

#include <QImage>

class GamePicLayerPrivate;

class GamePicLayer : public BasicLayer, public sigslot::has_slots {
    Q_OBJECT
public:
    GamePicLayer(QGraphicsItem* parent, PreviewCenterData* center);
    ~GamePicLayer() override;

    int layerType() const override { return CMLayer::TypeGame; }
    void showMenu() override;

    int alpha() const;
    void setAlpha(int alpha);
    // The frame picture, already at the layer's size.
    void setImage(const QImage& image) override;
    QImage image() const;
    QString placeholderText() const;

signals:
    void sigAlphaChanged(int alpha);

public slots:
    void onEdit();
    void onDelete();
    void on_alphaChanged(int alpha);
    void on_timer_update();

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    UI_DECLARE_PRIVATE(GamePicLayer)
};
