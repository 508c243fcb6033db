#pragma once
// Posted by a camera layer to itself: a camera preview picture waits in its box.

#include <QEvent>

class UpdateCameraEvent : public QEvent {
public:
    UpdateCameraEvent() : QEvent(eventType()) {}
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
};
