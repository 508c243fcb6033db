#pragma once
// One single-shot timer of the publisher helper's reconnection. The helper's
// own run on a QTimer of its thread (the GUI thread); tests hand in timers
// they fire themselves, so the pace of the retries is checked without
// waiting for it.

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

// A QTimer on the thread of `context`.
CASTKIT_EXPORT std::unique_ptr<RetryTimer> qtRetryTimer(QObject* context);
