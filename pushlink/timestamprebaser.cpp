#include "timestamprebaser.h"

int64_t TimestampRebaser::extend(uint32_t stampMs)
{
    if (!m_started) {
        m_started = true;
        m_lastStamp = stampMs;
        m_lastExtended = stampMs;
        return m_lastExtended;
    }
    // Modular distance: right across the 2^32 wrap, and negative for a stamp
    // slightly older than the last one (the other stream lags a little).
    const int64_t extended = m_lastExtended + static_cast<int32_t>(stampMs - m_lastStamp);
    if (extended > m_lastExtended) {
        m_lastExtended = extended;
        m_lastStamp = stampMs;
    }
    return extended;
}
