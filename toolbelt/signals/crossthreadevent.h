#pragma once
// Posting an event from a worker thread to an object of the GUI thread.
// Qt's event queue locks with futexes that ThreadSanitizer cannot see, so
// in its builds the hand-off is marked for it: released by the poster,
// acquired by the receiver before it reads the event, and the queue's own
// memory, which Qt guards, is left out of the poster's accesses.

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace crossthreadevent {

inline void post(QObject* receiver, QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    QCoreApplication::postEvent(receiver, event);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#else
    QCoreApplication::postEvent(receiver, event);
#endif
}

// First thing in an event() that handles posted events, and in an event
// filter on the whole application, which sees them first.
inline void received(QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

} // namespace crossthreadevent
