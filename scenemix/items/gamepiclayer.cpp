/*
 * Shows the latest desktop frame, or a grey placeholder with a note while there is none. setImage
 * stores a frame and asks for a repaint, and paint then picks between frame and placeholder and
 * applies the opacity. A resize measures the note again and schedules a delayed repaint that also
 * reaches the items above this one. Menu choices are passed on as signals carrying the layer
 * itself.
 */
#include "gamepiclayer.h"

#include "basiclayer_p.h"
#include "layermenu.h"
#include "scenemixtuning.h"

#include <QGraphicsTextItem>
#include <QPainter>
#include <QTimer>

class GamePicLayerPrivate : public BasicLayerPrivate {
public:
    int alpha = 100;
    QFont placeholderFont;
    QColor placeholderColor{255, 255, 255, 255};
    QString placeholderText;
    QPointF placeholderPos;  // where the text's baseline starts
    QImage image;
};

GamePicLayer::GamePicLayer(QGraphicsItem* parent, PreviewCenterData* center)
    : BasicLayer(*new GamePicLayerPrivate, parent, center)
{
    GamePicLayerPrivate* d = d_func();
    d->placeholderFont.setPointSize(18);
    d->placeholderText = tr("no process/desktop pic");
    connect(menu(), &LayerMenu::sigEditTriggered, this, &GamePicLayer::onEdit);
    connect(menu(), &LayerMenu::sigDeleteTriggered, this, &GamePicLayer::onDelete);
}

GamePicLayer::~GamePicLayer() = default;

void GamePicLayer::showMenu()
{
    menu()->popupMenuWithoutEdit();
}

int GamePicLayer::alpha() const
{
    return d_func()->alpha;
}

void GamePicLayer::setAlpha(int alpha)
{
    // No repaint is requested here, so the new opacity appears with the next one.
    d_func()->alpha = alpha;
    Q_EMIT sigAlphaChanged(alpha);
}

void GamePicLayer::setImage(const QImage& image)
{
    d_func()->image = image;
    update();
}

QImage GamePicLayer::image() const
{
    return d_func()->image;
}

QString GamePicLayer::placeholderText() const
{
    return d_func()->placeholderText;
}

void GamePicLayer::onEdit()
{
    Q_EMIT editLayer(this);
}

void GamePicLayer::onDelete()
{
    Q_EMIT needToBeDelete(this);
}

void GamePicLayer::on_alphaChanged(int alpha)
{
    setAlpha(alpha);
}

void GamePicLayer::on_timer_update()
{
    // The parent and grandparent are repainted along with the layer. Either may be absent, and a
    // layer without a parent repaints just itself.
    if (QGraphicsItem* parent = parentItem()) {
        if (QGraphicsItem* grandparent = parent->parentItem())
            grandparent->update();
        parent->update();
    }
    update();
}

void GamePicLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const GamePicLayerPrivate* d = d_func();
    painter->save();
    // Opacity is given in percent, so 60 paints at 0.6. While the layer is being moved it is
    // painted opaque whatever the value.
    if (d->alpha < 100 && !isLayerMoving())
        painter->setOpacity(d->alpha / 100.0);
    if (d->image.isNull()) {
        painter->fillRect(rect(), QColor(70, 69, 69, 255));
        painter->setFont(d->placeholderFont);
        painter->setPen(d->placeholderColor);
        painter->drawText(d->placeholderPos, d->placeholderText);
    } else {
        painter->drawImage(QPointF(0, 0), d->image);
    }
    // The opacity, font and pen must be undone before the base class paints, or its drawing would
    // take them on.
    painter->restore();
    BasicLayer::paint(painter, option, widget);
}

void GamePicLayer::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    BasicLayer::resizeEvent(event);
    GamePicLayerPrivate* d = d_func();
    QGraphicsTextItem probe;
    probe.setFont(d->placeholderFont);
    probe.setPlainText(d->placeholderText);
    const QRectF text = probe.boundingRect();
    d->placeholderPos = QPointF(width() / 2 - text.width() * 0.5, height() / 2 - text.height() * 0.5);
    // The layer is the timer's receiver, so a layer destroyed before the delay ends gets no call.
    QTimer::singleShot(scenemix::tuning::kGameRepaintDelayMs, this, &GamePicLayer::on_timer_update);
}
