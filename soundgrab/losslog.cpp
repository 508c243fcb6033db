/*
 * Gathers dropped milliseconds into an event, adds ended events to the held sums, and writes those
 * as one warning when the throttle allows it. An m_eventMs above 0 marks an event as open: dropped
 * opens it, heard or a long run ends it, and flush writes what remains without asking the
 * throttle.
 */
#include "losslog.h"

#include "logger.h"
#include "soundgrabtuning.h"

using namespace soundgrab::tuning;

LossLog::LossLog() : m_throttle(kLossLogIntervalMs) {}

void LossLog::reset()
{
    m_throttle.reset();
    m_eventMs = 0;
    m_heldMs = 0;
    m_heldEvents = 0;
    m_totalMs = 0;
}

void LossLog::dropped(uint64_t ms, uint64_t nowMs)
{
    if (m_eventMs == 0)
        m_eventStartMs = nowMs;
    m_eventMs += ms;
    m_totalMs += ms;
    // A source that stays too late is reported while it lasts.
    if (nowMs >= m_eventStartMs + kLossLogIntervalMs)
        endEvent(nowMs);
}

void LossLog::heard(uint64_t nowMs)
{
    if (m_eventMs > 0)
        endEvent(nowMs);
}

void LossLog::flush()
{
    if (m_eventMs > 0) {
        m_heldMs += m_eventMs;
        ++m_heldEvents;
        m_eventMs = 0;
    }
    if (m_heldEvents > 0)
        write();
}

void LossLog::endEvent(uint64_t nowMs)
{
    m_heldMs += m_eventMs;
    ++m_heldEvents;
    m_eventMs = 0;
    m_eventStartMs = nowMs;
    // When refused, the sums stay for a later line: events of 30 and 50 ms then read as 80 ms, 2
    // times.
    if (m_throttle.allow(nowMs))
        write();
}

void LossLog::write()
{
    logWarning("AudioMixer::mixNextBlock '%s' came too late for the mix, which waits %llu ms for it: %llu ms "
               "of its sound were dropped (%u time%s)",
               m_name.c_str(), static_cast<unsigned long long>(m_waitMs),
               static_cast<unsigned long long>(m_heldMs), m_heldEvents, m_heldEvents == 1 ? "" : "s");
    m_heldMs = 0;
    m_heldEvents = 0;
}
