#pragma once
// A fractional frame gate: asked at any pace, it tells when a frame is due
// at a given rate since the last time it was asked, carrying the fraction of
// a frame over to the next call so that the frames taken average out to the
// rate. More than one frame due at once still makes one frame, never a burst.

#include <cstdint>

class FrameRateAdjust {
public:
    // Starts afresh on the performance counter; the first skipFrame after
    // it takes a frame.
    void init();
    // True while no frame is due yet at `fps`; a rate of 0 or less makes
    // none due.
    bool skipFrame(int fps);

    // The same on a counter of the given frequency (0: unreadable, no frame
    // is due after the first) and with the counter reading given.
    void initWithFrequency(uint32_t frequencyHz);
    bool skipFrameAt(int fps, int64_t counterReading);

private:
    uint32_t m_frequency = 0;
    int64_t m_lastReading = 0; // 0: not asked since init
    double m_carry = 0.0;      // the part of a frame due but not yet taken
};
