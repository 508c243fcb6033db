#pragma once
// One rectangular part of a custom text object: a name, the mouse buttons it
// reacts to, hover tracking and an animation state. Subclasses say what the
// item does with events and states.

#include <QPointF>
#include <QSizeF>
#include <QString>

class QMouseEvent;
class GuiTextEditGraphicsAbstractState;

class GuiTextObjectItem {
public:
    GuiTextObjectItem() = default;
    virtual ~GuiTextObjectItem();
    GuiTextObjectItem(const GuiTextObjectItem&) = delete;
    GuiTextObjectItem& operator=(const GuiTextObjectItem&) = delete;

    // Name of the item's animated picture in the widget's gif pool; empty
    // for none.
    virtual QString gifName() const;
    // The state is only lent for the call: an item that keeps its pixmap
    // copies it.
    virtual void setState(GuiTextEditGraphicsAbstractState* state);
    virtual void mousePressEvent(QMouseEvent* ev, int textObjectIndex);
    virtual void mouseMoveEvent(QMouseEvent* ev, int textObjectIndex);
    virtual void mouseReleaseEvent(QMouseEvent* ev, int textObjectIndex);
    virtual void hoverEnterEvent(QMouseEvent* ev, int textObjectIndex);
    virtual void hoverLeaveEvent(QMouseEvent* ev, int textObjectIndex);

    QPointF position;        // relative to the top-left corner of its object
    QSizeF size;
    QString objectName;
    bool outside = true;     // the mouse was last seen outside the item
    bool hoverEnabled = false;
    bool pressed = false;    // a press inside has not been released yet
    int buttons = 0;         // Qt::MouseButton mask the item reacts to
};
