#include "captureclock.h"

#include "pubfunc.h"

uint64_t MonotonicCaptureClock::nowNs()
{
    return pubfunc::getQPCTimeNS();
}

bool MonotonicCaptureClock::sleepToNs(uint64_t targetNs)
{
    const uint64_t now = pubfunc::getQPCTimeNS();
    if (now >= targetNs)
        return false;
    // The waiter counts on the raw monotonic clock: wait out the same span.
    const bool reached = m_waiter.waitUntilNs(kxplat::MonotonicWaiter::nowNs() + (targetNs - now));
    // Interrupted, the caller looks at its stop flag next; a waiter that
    // cannot wait must not make the capture spin.
    if (!reached && !m_interrupted.load(std::memory_order_acquire))
        pubfunc::sleepToNS(targetNs);
    return true;
}

void MonotonicCaptureClock::interrupt()
{
    m_interrupted.store(true, std::memory_order_release);
    m_waiter.cancel();
}
