#pragma once
// The clock and the sleep of one running CMultimediaTimer. The timer makes one
// waiter per start; tests hand in their own to drive the schedule exactly.

#include "toolbelt_global.h"

#include <cstdint>
#include <functional>
#include <memory>

class TimerWaiter {
public:
    virtual ~TimerWaiter() = default;

    // The timer's clock in nanoseconds.
    virtual uint64_t nowNs() = 0;
    // Blocks until nowNs() reaches `deadlineNs` (true) or until cancel() (false).
    virtual bool waitUntilNs(uint64_t deadlineNs) = 0;
    // Wakes the waiting thread; every later wait returns false at once.
    // Called from any thread.
    virtual void cancel() = 0;
};

// Makes the waiter of one run; a null result makes start() fail.
using TimerWaiterFactory = std::function<std::unique_ptr<TimerWaiter>()>;

// Waiters on CLOCK_MONOTONIC: what every CMultimediaTimer uses unless told otherwise.
TOOLBELT_EXPORT TimerWaiterFactory monotonicTimerWaiters();
