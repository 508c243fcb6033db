#include "deviceclock.h"

#include "soundgrabtuning.h"
#include "timeunits.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace soundgrab::tuning;

namespace {

constexpr double kWindowNs = double(kClockWindowMs) * kxplat::kNsPerMs;
constexpr double kJumpNs = double(kClockJumpMs) * kxplat::kNsPerMs;

} // namespace

DeviceClock::DeviceClock()
{
    reset(kOutputRate);
}

void DeviceClock::reset(unsigned rate)
{
    m_nominalPeriodNs = double(kxplat::kNsPerSecond) / (rate > 0 ? rate : kOutputRate);
    m_periodNs = m_nominalPeriodNs;
    m_started = false;
    m_restarts = 0;
    m_windowReads = 0;
    m_lateWindow = false;
    m_lateReads = 0;
    m_lastDeliveryNs = 0;
    m_windowGapNs = 0;
    std::fill(std::begin(m_pastGapsNs), std::end(m_pastGapsNs), 0);
    m_gapHead = 0;
    m_windows = 0;
    m_s0 = m_sx = m_sy = m_sxx = m_sxy = 0;
}

void DeviceClock::packetRead(uint64_t nowNs, uint64_t frame, uint64_t readableFrames)
{
    if (!m_started) {
        m_started = true;
        m_originNs = nowNs;
        m_windowStartNs = nowNs;
        m_bestX = double(frame + readableFrames);
        m_bestY = 0;
        m_lineX = m_bestX;
        m_lineY = m_bestY;
        m_windowReads = 1;
        m_lastReadX = m_bestX;
        m_lastDeliveryNs = nowNs;
        return;
    }
    const double x = double(frame + readableFrames);
    const double y = double(int64_t(nowNs - m_originNs));
    if (x > m_lastReadX) {
        noteDelivery(nowNs, x, y, m_windows > 0 ? y - lineAt(x) : 0.0);
        if (m_lateReads >= kClockJumpReads) {
            // The device's time line moved on: start again from the tightest
            // of the late reads, with a window of its own.
            restartFrom(m_lateBestX, m_lateBestY);
            m_lateWindow = false;
            m_windowStartNs = nowNs;
            m_bestX = m_lateBestX;
            m_bestY = m_lateBestY;
            m_windowReads = 1;
            m_lastReadX = x;
            return;
        }
    }
    if (nowNs >= m_windowStartNs + uint64_t(kWindowNs)) {
        closeWindow();
        m_windowStartNs = nowNs;
        m_bestX = x;
        m_bestY = y;
        m_windowReads = 1;
        m_lastReadX = x;
        return;
    }
    // The packets taken in one go all tell the same point.
    if (x > m_lastReadX) {
        ++m_windowReads;
        m_lastReadX = x;
    }
    if (y - x * m_periodNs < m_bestY - m_bestX * m_periodNs) {
        m_bestX = x;
        m_bestY = y;
        // Until a window is complete the stamps follow its tightest read.
        if (m_windows == 0) {
            m_lineX = x;
            m_lineY = y;
        }
    }
}

void DeviceClock::noteDelivery(uint64_t nowNs, double x, double y, double lateNs)
{
    const uint64_t gapNs = nowNs - m_lastDeliveryNs;
    m_lastDeliveryNs = nowNs;
    if (gapNs <= kMaxSourceWaitMs * kxplat::kNsPerMs)
        m_windowGapNs = std::max(m_windowGapNs, gapNs);
    if (lateNs > kJumpNs) {
        if (m_lateReads == 0 || y - x * m_periodNs < m_lateBestY - m_lateBestX * m_periodNs) {
            m_lateBestX = x;
            m_lateBestY = y;
        }
        ++m_lateReads;
    } else {
        m_lateReads = 0;
    }
}

uint64_t DeviceClock::longestGapMs() const
{
    uint64_t longest = m_windowGapNs;
    for (uint64_t gap : m_pastGapsNs)
        longest = std::max(longest, gap);
    return (longest + kxplat::kNsPerMs - 1) / kxplat::kNsPerMs;
}

void DeviceClock::closeWindow()
{
    m_gapHead = (m_gapHead + 1) % kDeliveryGapWindows;
    m_pastGapsNs[m_gapHead] = m_windowGapNs;
    m_windowGapNs = 0;

    const unsigned reads = m_windowReads;
    m_windowReads = 0;
    const double offNs = m_windows > 0 ? m_bestY - lineAt(m_bestX) : 0.0;
    const bool lateOnce = m_lateWindow;
    m_lateWindow = false;
    if (offNs < -kJumpNs) {
        // No read comes before its frames: the time line went back.
        restartFrom(m_bestX, m_bestY);
        return;
    }
    if (offNs > kJumpNs) {
        // Every read of the window came late. A window of many reads says the
        // device's time line moved on (it paused, or the server lost sound);
        // one or two reads of a device that hands over large pieces may have
        // been held up by a busy machine, which the next window tells.
        if (reads >= kClockJumpReads || lateOnce) {
            restartFrom(m_bestX, m_bestY);
            return;
        }
        m_lateWindow = true;
        return;
    }
    m_s0 = kClockFadePerWindow * m_s0 + 1.0;
    m_sx = kClockFadePerWindow * m_sx + m_bestX;
    m_sy = kClockFadePerWindow * m_sy + m_bestY;
    m_sxx = kClockFadePerWindow * m_sxx + m_bestX * m_bestX;
    m_sxy = kClockFadePerWindow * m_sxy + m_bestX * m_bestY;
    ++m_windows;
    fit();
}

void DeviceClock::restartFrom(double x, double y)
{
    ++m_restarts;
    m_lateReads = 0;
    m_s0 = 1.0;
    m_sx = x;
    m_sy = y;
    m_sxx = x * x;
    m_sxy = x * y;
    m_windows = 1;
    m_periodNs = m_nominalPeriodNs;
    m_lineX = x;
    m_lineY = y;
}

void DeviceClock::fit()
{
    // The fitted line passes through the windows' centroid; its slope is the
    // device's frame period, taken at its nominal value until a few windows
    // give it, and never further from it than a sound card can be.
    m_lineX = m_sx / m_s0;
    m_lineY = m_sy / m_s0;
    if (m_windows < kClockRateWindows)
        return;
    const double spread = m_sxx - m_sx * m_sx / m_s0;
    if (spread <= 0)
        return;
    const double slope = (m_sxy - m_sx * m_sy / m_s0) / spread;
    m_periodNs = std::clamp(slope, m_nominalPeriodNs * (1.0 - kMaxClockRateError),
                            m_nominalPeriodNs * (1.0 + kMaxClockRateError));
}

uint64_t DeviceClock::stampNs(uint64_t frame) const
{
    if (!m_started)
        return 0;
    const double y = lineAt(double(frame)) + double(m_originNs);
    return y > 0 ? static_cast<uint64_t>(std::llround(y)) : 0;
}
