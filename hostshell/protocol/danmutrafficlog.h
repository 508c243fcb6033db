#pragma once
// The log of chat traffic. The first few chat lines of an interval of
// kChatTrafficLogIntervalMs are written one by one (who wrote and how long,
// never what); the rest are counted, and one line when the interval is over
// gives their count and size. A flood thus writes a handful of lines every
// ten seconds whatever its rate, and a quiet room still shows each line.
// GUI thread only.

#include "logclock.h"
#include "protocoltuning.h"

#include <QtGlobal>

#include <cstdint>

namespace protocol {

class DanMuTrafficLog {
public:
    // Milliseconds of a monotonic clock; tests drive their own.
    using Clock = LogClock;

    explicit DanMuTrafficLog(Clock clock = {}, int intervalMs = tuning::kChatTrafficLogIntervalMs,
                             int linesPerInterval = tuning::kChatLinesLoggedPerInterval);

    // One chat line; true when it was written on its own.
    bool report(quint32 roomId, quint32 uid, qsizetype contentLength);
    // Once the interval is over: writes the count of the lines not written,
    // if any, and ends the interval (the next line starts one). True when
    // it was over.
    bool flushIfDue();
    // Now, whatever the interval: the connection ends.
    void flush();
    // Milliseconds until flushIfDue() has something to write, or -1 when
    // nothing waits.
    int64_t msUntilDue() const;

    uint64_t lines() const { return m_lines; }
    uint64_t unwritten() const { return m_unwritten; }

private:
    Clock m_clock;
    int m_intervalMs;
    int m_linesPerInterval;
    bool m_inInterval = false;
    int64_t m_intervalStartMs = 0;
    int m_writtenInInterval = 0;
    uint64_t m_lines = 0;
    uint64_t m_unwritten = 0;
    uint64_t m_unwrittenCharacters = 0;
};

} // namespace protocol
