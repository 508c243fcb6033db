#pragma once
// Posted by the composing thread to the composition after it took layers
// marked deleted out of the list: the GUI thread, which owns them, deletes them.

#include <QEvent>

class PurgedLayersEvent : public QEvent {
public:
    PurgedLayersEvent() : QEvent(eventType()) {}
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
};
