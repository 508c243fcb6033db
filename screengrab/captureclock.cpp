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
    // An interrupted wait returns early; the caller looks at its stop flag next.
    if (m_waiter.isValid())
        m_waiter.waitUntilNs(kxplat::MonotonicWaiter::nowNs() + (targetNs - now));
    else
        pubfunc::sleepToNS(targetNs);
    return true;
}
