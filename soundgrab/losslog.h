#pragma once
// Tells the log when the mix drops a source's sound: one line for each run
// of dropped sound (an event), with how much, once the source is heard again
// or the run has lasted an interval; at most one line per interval, summing
// what was held back in between.

#include "logthrottle.h"

#include <cstdint>
#include <string>

class LossLog {
public:
    LossLog();

    void setName(std::string name) { m_name = std::move(name); }
    // What the mix waits for the source now, for the lines to say.
    void setWaitMs(uint64_t waitMs) { m_waitMs = waitMs; }
    // ms of the source's sound were dropped at nowMs (any clock that only
    // moves forward).
    void dropped(uint64_t ms, uint64_t nowMs);
    // The source's sound is in the mix again: the event ends.
    void heard(uint64_t nowMs);
    // Writes what is held back (the capture ends).
    void flush();
    // Dropped since construction or reset.
    uint64_t totalMs() const { return m_totalMs; }
    void reset();

private:
    void endEvent(uint64_t nowMs);
    void write();

    std::string m_name;
    uint64_t m_waitMs = 0;
    LogThrottle m_throttle;
    uint64_t m_eventMs = 0;
    uint64_t m_eventStartMs = 0;
    uint64_t m_heldMs = 0;
    unsigned m_heldEvents = 0;
    uint64_t m_totalMs = 0;
};
