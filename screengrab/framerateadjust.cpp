/*
 * Computes how many frames fell due since the last call and takes one once the carried sum reaches
 * a whole frame; an init must run first to set the frequency.
 */
#include "framerateadjust.h"

#include "logger.h"
#include "pubfunc.h"

namespace {

// pubfunc's performance counter counts nanoseconds.
constexpr uint32_t kCounterFrequencyHz = 1000000000u;

} // namespace

void FrameRateAdjust::init()
{
    initWithFrequency(kCounterFrequencyHz);
}

void FrameRateAdjust::initWithFrequency(uint32_t frequencyHz)
{
    m_carry = 0.0;
    m_lastReading = 0;
    m_frequency = frequencyHz;
    if (m_frequency == 0)
        logError("FrameRateAdjust::init  QueryPerformanceFrequency() fail.");
}

bool FrameRateAdjust::skipFrame(int fps)
{
    return skipFrameAt(fps, static_cast<int64_t>(pubfunc::getQPCTimeNS()));
}

bool FrameRateAdjust::skipFrameAt(int fps, int64_t counterReading)
{
    const int64_t elapsed = counterReading - m_lastReading;
    // Without a forward step in time there is nothing to divide by: the frame is taken and the
    // carry stays.
    if (m_lastReading == 0 || elapsed <= 0) {
        m_lastReading = counterReading;
        return false;
    }
    m_lastReading = counterReading;
    // fps × elapsed / frequency, without the product's overflow.
    const double callsPerSecond = static_cast<double>(m_frequency) / static_cast<double>(elapsed);
    const double newlyDue = callsPerSecond > 0.0 && fps > 0 ? fps / callsPerSecond : 0.0;
    const double due = m_carry + newlyDue;
    // At 30 fps and 20 ms between calls, 0.6 is due and skipped; the next call reaches 1.2, takes
    // one frame and carries 0.2.
    const int64_t whole = static_cast<int64_t>(due);
    m_carry = due - static_cast<double>(whole);
    return whole == 0;
}
