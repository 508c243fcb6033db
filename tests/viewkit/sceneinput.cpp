/*
 * Builds graphics scene events by hand and sends them synchronously, so their effect is there when
 * a call returns. The mouse calls all end in mouse(), which keeps the held buttons and the last
 * press position between calls; a press should therefore be followed by its release, or later
 * moves still report the button as held. Wheel and key events use none of that state.
 */
#include "sceneinput.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>

namespace viewkittest {

void SceneInput::mouse(int type, const QPointF& scenePos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QGraphicsSceneMouseEvent event{QEvent::Type(type)};
    if (type == QEvent::GraphicsSceneMousePress || type == QEvent::GraphicsSceneMouseDoubleClick) {
        m_buttons |= button;
        m_downPos = scenePos;
    }
    event.setScenePos(scenePos);
    event.setScreenPos(scenePos.toPoint());
    event.setLastScenePos(scenePos);
    event.setButton(button);
    // A release reports the buttons still held after it, so its own button is left out here, while
    // m_buttons drops it only once the event is delivered.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? (m_buttons & ~button) : m_buttons);
    event.setButtonDownScenePos(button, m_downPos);
    event.setModifiers(modifiers);
    // Starts unaccepted, so that only a handler can mark the event as taken.
    event.setAccepted(false);
    QApplication::sendEvent(&m_scene, &event);
    if (type == QEvent::GraphicsSceneMouseRelease)
        m_buttons &= ~button;
}

void SceneInput::press(const QPointF& scenePos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    mouse(QEvent::GraphicsSceneMousePress, scenePos, button, modifiers);
}

void SceneInput::move(const QPointF& scenePos, Qt::KeyboardModifiers modifiers)
{
    mouse(QEvent::GraphicsSceneMouseMove, scenePos, Qt::NoButton, modifiers);
}

void SceneInput::release(const QPointF& scenePos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    mouse(QEvent::GraphicsSceneMouseRelease, scenePos, button, modifiers);
}

void SceneInput::click(const QPointF& scenePos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    press(scenePos, button, modifiers);
    release(scenePos, button, modifiers);
}

void SceneInput::doubleClick(const QPointF& scenePos, Qt::MouseButton button)
{
    // The sequence Qt gives for a double click: press, release, double click, release. The second
    // press comes as the double click event alone.
    click(scenePos, button);
    mouse(QEvent::GraphicsSceneMouseDoubleClick, scenePos, button, Qt::NoModifier);
    release(scenePos, button);
}

void SceneInput::wheel(const QPointF& scenePos, int delta)
{
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setScenePos(scenePos);
    event.setScreenPos(scenePos.toPoint());
    event.setDelta(delta);
    event.setOrientation(Qt::Vertical);
    event.setAccepted(false);
    QApplication::sendEvent(&m_scene, &event);
}

QPointF SceneInput::centreOf(const QGraphicsItem* item)
{
    return item->mapToScene(item->boundingRect().center());
}

void SceneInput::key(QGraphicsItem* item, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // The item must be in a scene, but it needs no focus, since the scene hands the event straight
    // to it.
    item->scene()->sendEvent(item, &event);
}

} // namespace viewkittest
