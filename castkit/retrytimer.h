#pragma once
// One single-shot timer of the publisher helper's reconnection. The helper's
// own run on a QTimer of its thread (the GUI thread); tests hand in timers
// they fire themselves, so the pace of the retries is checked without
// waiting for it: to a helper of their own (setRetryTimers), or, through
// setRetryTimerMaker, to the helpers the loaded facade makes.

#include "castkit_global.h"

#include <functional>
#include <memory>

class QObject;

class CASTKIT_EXPORT RetryTimer {
public:
    virtual ~RetryTimer() = default;
    // What firing runs, on the helper's thread. Set once, before start().
    virtual void setTimeout(std::function<void()> timeout) = 0;
    // Fires once, delayMs from now; a running timer starts its delay again.
    virtual void start(int delayMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Which of the publisher helper's two timers is made.
enum class RetryTimerRole {
    RetryDelay = 1,   // link lost or a connect failed -> ask for a new address
    AddressWait = 2,  // asked, no answer -> try the stored address
    LinkHeld = 3,     // connected, and media carried since -> the tries start again
};
using RetryTimerMaker = std::unique_ptr<RetryTimer> (*)(QObject* context, RetryTimerRole role);

// The timers of the helpers made from now on come from `maker`; null gives
// QTimers again. GUI thread.
extern "C" CASTKIT_EXPORT void setRetryTimerMaker(RetryTimerMaker maker);
// A timer from the maker set, else a QTimer on the thread of `context`.
std::unique_ptr<RetryTimer> makeRetryTimer(QObject* context, RetryTimerRole role);
