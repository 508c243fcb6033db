/*
 * Keeps the lowest bound on frame 0's time for the current and the previous window, fed by
 * packetRead after a reset; stampNs adds a frame's offset to the lower of the two.
 */
#include "arrivalclock.h"

#include "timeunits.h"

#include <algorithm>

void ArrivalClock::reset(unsigned rate)
{
    m_rate = rate > 0 ? rate : 1;
    m_started = false;
}

namespace {

// Split so that a stream of days does not overflow.
uint64_t framesToNs(uint64_t frames, unsigned rate)
{
    return frames / rate * kxplat::kNsPerSecond + frames % rate * kxplat::kNsPerSecond / rate;
}

} // namespace

uint64_t ArrivalClock::boundFor(uint64_t nowNs, uint64_t lastFrame) const
{
    const uint64_t spanNs = framesToNs(lastFrame, m_rate);
    // A span longer than nowNs would wrap the unsigned subtraction, so the bound stops at 0.
    return nowNs > spanNs ? nowNs - spanNs : 0;
}

void ArrivalClock::packetRead(uint64_t nowNs, uint64_t frame, uint64_t readableFrames)
{
    const uint64_t bound = boundFor(nowNs, frame + readableFrames);
    if (!m_started) {
        m_started = true;
        m_windowStartNs = nowNs;
        m_currentMinNs = m_previousMinNs = bound;
        return;
    }
    if (nowNs >= m_windowStartNs + m_windowNs) {
        // The finished window's minimum stays in use for one more window, so stamps do not rest on
        // a single fresh bound.
        m_previousMinNs = m_currentMinNs;
        m_currentMinNs = bound;
        m_windowStartNs = nowNs;
        return;
    }
    m_currentMinNs = std::min(m_currentMinNs, bound);
}

uint64_t ArrivalClock::stampNs(uint64_t frame) const
{
    if (!m_started)
        return 0;
    return std::min(m_currentMinNs, m_previousMinNs) + framesToNs(frame, m_rate);
}
