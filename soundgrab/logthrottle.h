#pragma once
// At most one log line per interval, for what can happen again and again
// (sound lost, a time line realigned): the lines held back in between are
// counted, so the next one can say how many there were.

#include <cstdint>

class LogThrottle {
public:
    explicit LogThrottle(uint64_t intervalMs) : m_intervalMs(intervalMs) {}

    // True when a line may be written at nowMs (any clock of ms that only
    // moves forward); false counts one more held back.
    bool allow(uint64_t nowMs)
    {
        if (m_logged && nowMs < m_lastMs + m_intervalMs) {
            ++m_heldBack;
            return false;
        }
        m_logged = true;
        m_lastMs = nowMs;
        m_reported = m_heldBack;
        m_heldBack = 0;
        return true;
    }
    // How many were held back before the line just allowed.
    unsigned heldBackBefore() const { return m_reported; }
    void reset() { *this = LogThrottle(m_intervalMs); }

private:
    uint64_t m_intervalMs;
    bool m_logged = false;
    uint64_t m_lastMs = 0;
    unsigned m_heldBack = 0;
    unsigned m_reported = 0;
};
