#pragma once
// Waits for absolute deadlines on CLOCK_MONOTONIC (a timerfd), and can be
// woken early from any thread (an eventfd). Stands in for the system's
// multimedia timer service: one waiter per running timer thread.

#include "uniquefd.h"

#include <cstdint>

namespace kxplat {

class MonotonicWaiter {
public:
    MonotonicWaiter();
    MonotonicWaiter(const MonotonicWaiter&) = delete;
    MonotonicWaiter& operator=(const MonotonicWaiter&) = delete;

    // False when the descriptors could not be created; then every wait fails.
    bool isValid() const { return m_timer.isValid() && m_wake.isValid(); }

    // CLOCK_MONOTONIC in nanoseconds.
    static uint64_t nowNs();

    // Blocks until the clock reaches `deadlineNs` (true) or until cancel() has
    // been called (false). A deadline already passed returns true at once.
    bool waitUntilNs(uint64_t deadlineNs);

    // Wakes the waiting thread; every later wait returns false at once.
    // Safe from any thread.
    void cancel();

private:
    UniqueFd m_timer;
    UniqueFd m_wake;
};

} // namespace kxplat
