#pragma once
// The clock and the sleep that pace the capture thread. Tests hand the
// pacer a clock of their own to check its schedule exactly.

#include "monotonicwaiter.h"

#include <atomic>
#include <cstdint>

class CaptureClock {
public:
    virtual ~CaptureClock() = default;
    virtual uint64_t nowNs() = 0;
    // Sleeps until nowNs() reaches targetNs and returns true; returns false
    // at once when the target has already passed.
    virtual bool sleepToNs(uint64_t targetNs) = 0;
};

// The clock of one capture run: a stop interrupts it.
class InterruptibleCaptureClock : public CaptureClock {
public:
    // Ends the current sleep and every later one at once. Any thread.
    virtual void interrupt() = 0;
};

// The performance-counter clock (pubfunc::getQPCTimeNS). Its sleeps end
// early once interrupt() was called, so that a stop never waits out a period.
class MonotonicCaptureClock final : public InterruptibleCaptureClock {
public:
    uint64_t nowNs() override;
    bool sleepToNs(uint64_t targetNs) override;
    void interrupt() override;

private:
    kxplat::MonotonicWaiter m_waiter;
    std::atomic<bool> m_interrupted{false};
};
