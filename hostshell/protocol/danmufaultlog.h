#pragma once
// The log of chat frames that could not be read (a body that does not
// parse, a compressed body that does not inflate within its bound). Each
// fault is counted; a line is written for the first at once and then at
// most once every kChatFaultLogIntervalMs, carrying the fault's reason and
// how many came since the line before, so a hostile stream can neither
// flood the log nor go unseen. GUI thread only.

#include "logclock.h"
#include "protocoltuning.h"

#include <QString>

#include <cstdint>

namespace protocol {

class DanMuFaultLog {
public:
    // Milliseconds of a monotonic clock; tests drive their own.
    using Clock = LogClock;

    explicit DanMuFaultLog(Clock clock = {}, int intervalMs = tuning::kChatFaultLogIntervalMs);

    // One fault; true when it was written to the log.
    bool report(const QString& reason);
    // Writes the count of faults not yet written, if any (the connection
    // ends: nothing more will follow them).
    void flush();

    // Every fault so far, and those since the last line written.
    uint64_t faults() const { return m_faults; }
    uint64_t unwritten() const { return m_unwritten; }

private:
    Clock m_clock;
    int m_intervalMs;
    bool m_wroteOnce = false;
    int64_t m_lastLineMs = 0;
    uint64_t m_faults = 0;
    uint64_t m_unwritten = 0;
};

} // namespace protocol
