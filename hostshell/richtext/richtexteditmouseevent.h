#pragma once
// A copy of a mouse event at another position: a press whose position is
// moved back by the scrolling that the press itself caused.

#include <QMouseEvent>

class RichTextEditMouseEvent : public QMouseEvent {
public:
    RichTextEditMouseEvent(const QMouseEvent& source, const QPointF& position)
        : QMouseEvent(source.type(), position, source.globalPosition(), source.button(), source.buttons(),
                      source.modifiers(), source.pointingDevice())
    {
    }
};
