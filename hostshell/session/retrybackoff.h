#pragma once
// Waits between the attempts of a retried request: the first wait, then twice
// the previous one, never more than the maximum.

#include <algorithm>

class RetryBackoff {
public:
    RetryBackoff(int firstDelayMs, int maxDelayMs)
        : m_firstDelayMs(std::max(1, firstDelayMs)), m_maxDelayMs(std::max(m_firstDelayMs, maxDelayMs)),
          m_nextDelayMs(m_firstDelayMs)
    {
    }

    // The wait before the next attempt; the one after it doubles.
    int takeDelayMs()
    {
        const int delay = m_nextDelayMs;
        m_nextDelayMs = m_nextDelayMs > m_maxDelayMs / 2 ? m_maxDelayMs : m_nextDelayMs * 2;
        return delay;
    }
    void reset() { m_nextDelayMs = m_firstDelayMs; }

private:
    int m_firstDelayMs;
    int m_maxDelayMs;
    int m_nextDelayMs;
};
