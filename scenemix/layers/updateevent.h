#pragma once
// Posted by a game layer to itself: a preview picture waits in its box.

#include <QEvent>

class UpdateEvent : public QEvent {
public:
    UpdateEvent() : QEvent(eventType()) {}
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
};
