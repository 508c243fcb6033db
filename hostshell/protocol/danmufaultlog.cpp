/*
 * Limits log lines by time: a fault inside the interval only raises a count, which the next
 * written line or flush() reports and clears.
 */
#include "danmufaultlog.h"

#include "logger.h"

namespace protocol {

DanMuFaultLog::DanMuFaultLog(Clock clock, int intervalMs)
    : m_clock(orSteadyClock(std::move(clock))), m_intervalMs(intervalMs)
{
}

bool DanMuFaultLog::report(const QString& reason)
{
    ++m_faults;
    const int64_t now = m_clock();
    // m_wroteOnce lets the first fault through even when the clock starts near 0. With an interval
    // of 1000 ms, faults at 0, 300, 999 and 1000 ms write two lines, the second reporting 2 more.
    if (m_wroteOnce && now - m_lastLineMs < m_intervalMs) {
        ++m_unwritten;
        return false;
    }
    if (m_unwritten == 0)
        logWarning("ServerEvent::parseDanMuData a chat frame was dropped: %s", reason.toUtf8().constData());
    else
        logWarning("ServerEvent::parseDanMuData a chat frame was dropped: %s; %llu more were dropped since the last "
                   "such line",
                   reason.toUtf8().constData(), static_cast<unsigned long long>(m_unwritten));
    m_wroteOnce = true;
    m_lastLineMs = now;
    m_unwritten = 0;
    return true;
}

void DanMuFaultLog::flush()
{
    if (m_unwritten == 0)
        return;
    logWarning("ServerEvent::parseDanMuData %llu more chat frames were dropped since the last such line",
               static_cast<unsigned long long>(m_unwritten));
    // m_lastLineMs stays, so a fault soon after a flush can still be held back.
    m_unwritten = 0;
}

} // namespace protocol
