#pragma once
// Posting an event from a frame thread to an object of the GUI thread.
// Qt's event queue locks with futexes that ThreadSanitizer cannot see, so
// in its builds the hand-off is marked for it: released by the poster,
// acquired by the receiver before it reads the event.

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace crossthreadevent {

inline void post(QObject* receiver, QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(receiver, event);
}

// First thing in an event() that handles posted events.
inline void received(QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

} // namespace crossthreadevent
