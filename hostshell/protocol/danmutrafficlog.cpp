/*
 * Writes the first lines of an interval singly and sums up the rest. An interval starts with a
 * chat line, not on a fixed beat, and ends through flush(), called directly, by flushIfDue() or by
 * a late report(). No timer runs here: the owner can use msUntilDue() to time its flushIfDue()
 * call.
 */
#include "danmutrafficlog.h"

#include "logger.h"

namespace protocol {

DanMuTrafficLog::DanMuTrafficLog(Clock clock, int intervalMs, int linesPerInterval)
    : m_clock(orSteadyClock(std::move(clock))), m_intervalMs(intervalMs),
      m_linesPerInterval(linesPerInterval)
{
}

bool DanMuTrafficLog::report(quint32 roomId, quint32 uid, qsizetype contentLength)
{
    ++m_lines;
    const int64_t now = m_clock();
    // Must come before the start of a new interval, so that the old counts are written and this
    // line opens the next one.
    if (m_inInterval && now - m_intervalStartMs >= m_intervalMs)
        flush();
    if (!m_inInterval) {
        m_inInterval = true;
        m_intervalStartMs = now;
        m_writtenInInterval = 0;
    }
    if (m_writtenInInterval < m_linesPerInterval) {
        ++m_writtenInInterval;
        // Who wrote, not what: the line itself stays out of the log.
        logInfo("ServerEvent::onDanMuChatMessage roomId = %u, uid = %u, length = %d", roomId, uid,
                static_cast<int>(contentLength));
        return true;
    }
    // With 3 lines allowed, a fourth and fifth of 10 and 20 characters are later reported as 2
    // lines with 30 characters.
    ++m_unwritten;
    m_unwrittenCharacters += static_cast<uint64_t>(contentLength);
    return false;
}

bool DanMuTrafficLog::flushIfDue()
{
    if (!m_inInterval || m_clock() - m_intervalStartMs < m_intervalMs)
        return false;
    flush();
    // True means the interval ended, even if no line had to be written.
    return true;
}

void DanMuTrafficLog::flush()
{
    if (m_unwritten > 0)
        logInfo("ServerEvent::onDanMuChatMessage %llu more chat lines (%llu characters) in the last %lld ms, not "
                "logged one by one",
                static_cast<unsigned long long>(m_unwritten), static_cast<unsigned long long>(m_unwrittenCharacters),
                static_cast<long long>(m_clock() - m_intervalStartMs));
    m_unwritten = 0;
    m_unwrittenCharacters = 0;
    m_inInterval = false;
}

int64_t DanMuTrafficLog::msUntilDue() const
{
    if (m_unwritten == 0)
        return -1;
    // Waiting lines exist only inside an interval, so the start time is valid here. An overdue
    // summary gives 0, keeping -1 for nothing waiting.
    const int64_t left = m_intervalStartMs + m_intervalMs - m_clock();
    return left > 0 ? left : 0;
}

} // namespace protocol
