#pragma once
// Input for controls in a graphics scene without a view: mouse, hover and
// wheel events go through the scene's own dispatch (hit test, grabbing,
// passing unaccepted wheels down to the items below), keys straight to an item.

#include <QPointF>
#include <Qt>

class QGraphicsItem;
class QGraphicsScene;

namespace viewkittest {

class SceneInput {
public:
    explicit SceneInput(QGraphicsScene& scene)
        : m_scene(scene)
    {
    }

    void press(const QPointF& scenePos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void move(const QPointF& scenePos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void release(const QPointF& scenePos, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(const QPointF& scenePos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClick(const QPointF& scenePos, Qt::MouseButton button = Qt::LeftButton);
    // A positive delta turns the wheel away from the user (up).
    void wheel(const QPointF& scenePos, int delta);
    // The item's centre in scene coordinates.
    static QPointF centreOf(const QGraphicsItem* item);

    static void key(QGraphicsItem* item, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    void mouse(int type, const QPointF& scenePos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    QGraphicsScene& m_scene;
    Qt::MouseButtons m_buttons;
    QPointF m_downPos;
};

} // namespace viewkittest
