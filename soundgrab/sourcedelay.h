#pragma once
// How much later than the clock's sound the microphone's sound is mixed.
//
// The clock's block stamped T is mixed once the clock holds some 60 to 90 ms
// beyond it; a microphone whose sound reaches us later than that (a long
// latency, or a source that hands its sound over in bursts of a second or
// two) would have every segment dropped as too old, since all its stamps lie
// before the block being mixed. Such a source is mixed that much later
// instead, with a margin that rides out the gaps between its bursts. The
// delay falls again once the source has held more than the margin ahead of
// what it is asked for during a whole window, so a source that was late
// once goes back to being mixed with the clock's sound.
//
// Works in block time (the stamps of the blocks mixed), on the audio thread.

#include <cstdint>

class SourceDelay {
public:
    // A new time line: no delay.
    void reset();
    // The stamp to take from the source for the block stamped blockStamp.
    // `queued` tells whether the source holds segments now, `oldest` and
    // `newest` their stamps. `name` is the source's, for the log.
    uint64_t stampFor(uint64_t blockStamp, bool queued, uint64_t oldest, uint64_t newest, const char* name);
    uint64_t delayMs() const { return m_delayMs; }

private:
    // The block's stamp less the delay, 0 at the least.
    uint64_t delayed(uint64_t blockStamp) const;
    void raiseFor(uint64_t blockStamp, uint64_t oldest, const char* name);
    void followLead(uint64_t blockStamp, bool queued, uint64_t newest, const char* name);

    uint64_t m_delayMs = 0;
    // The smallest lead (newest stamp held minus the stamp asked for; 0 when
    // the source ran dry) seen since the window began.
    uint64_t m_windowStart = 0;
    uint64_t m_smallestLeadMs = UINT64_MAX;
    bool m_atMaximumLogged = false;
};
