/*
 * Runs the capture loop on two targets per period, its middle and its end, and chooses between
 * copying and skipping by the count of late sleeps.
 */
#include "capturepacer.h"

namespace {

constexpr uint32_t kNsPerSecond = 1000000000u;

} // namespace

CapturePacer::CapturePacer(CaptureClock& clock, const std::atomic<int>& fps, const std::atomic<bool>& stopRequested)
    : m_clock(clock), m_fps(fps), m_stopRequested(stopRequested)
{
}

uint32_t CapturePacer::periodNsFor(int fps)
{
    // Rounds down: 60 fps gives 16666666 ns.
    return fps > 0 ? kNsPerSecond / static_cast<uint32_t>(fps) : 0;
}

int CapturePacer::skipLimitFor(int fps)
{
    // The division comes first: 30 fps gives 2 × 7 = 14, and rates below 4 give 0.
    return 2 * (fps / 4);
}

void CapturePacer::adoptRate(int fps)
{
    m_rate = fps;
    m_periodNs = periodNsFor(fps);
    m_skipLimit = skipLimitFor(fps);
    m_lateCount = 0;
    // The schedule restarts from now, so a new rate inherits no lag.
    m_nextNs = m_clock.nowNs() + m_periodNs;
}

void CapturePacer::sleepTo(uint64_t targetNs)
{
    if (m_clock.sleepToNs(targetNs))
        m_lateCount = 0;
    else
        ++m_lateCount;
}

void CapturePacer::run(CaptureCycle& cycle)
{
    const int initialFps = m_fps.load(std::memory_order_acquire);
    if (initialFps <= 0)
        return;
    adoptRate(initialFps);
    bool capturedBefore = false;
    while (!m_stopRequested.load(std::memory_order_acquire)) {
        const int fps = m_fps.load(std::memory_order_acquire);
        if (fps > 0 && fps != m_rate)
            adoptRate(fps);

        const uint32_t halfNs = m_periodNs / 2;
        const uint64_t midNs = m_nextNs + halfNs;
        sleepTo(midNs);
        if (m_stopRequested.load(std::memory_order_acquire))
            break;

        // The second test serves rates below 4 fps, whose limit is 0: they copy only when the last
        // sleep was in time.
        if (m_lateCount < m_skipLimit || m_lateCount == 0) {
            if (capturedBefore)
                cycle.handOnPrevious();
            cycle.copyFrame(midNs);
            capturedBefore = true;
        } else {
            cycle.skipFrame();
        }

        m_nextNs = midNs + halfNs;
        sleepTo(m_nextNs);
    }
}
