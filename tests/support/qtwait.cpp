#include "qtwait.h"

#include "polluntil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace testsupport {

namespace {

// One slice of the event loop, deferred deletes included.
void runEventSlice()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPollIntervalMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
}

} // namespace

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    return pollUntil(done, timeoutMs, runEventSlice);
}

void runEventsFor(int periodMs)
{
    waitFor([] { return false; }, periodMs);
}

} // namespace testsupport
