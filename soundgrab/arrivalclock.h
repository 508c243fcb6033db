#pragma once
// When a device's frames were captured, told by when they arrive. A frame
// cannot be read before it was captured, so every packet bounds the device's
// time line from above: the packet's frames, and all that came after them,
// were captured before the moment they are read. The time line is placed at
// the lowest of these bounds of the last two windows: delivery jitter and a
// packet left waiting only ever raise a bound, and the sliding window follows
// a sound card whose clock runs a little slower than the system's.
//
// The sound server's own latency figure does not decide it: a monitor's
// record stream was seen to report a third of a second for its first second
// and then fall to nothing while its frames came at an even pace, and stamps
// that follow such a figure leave holes in the sound.
//
// Used by the audio thread alone.

#include <cstdint>

class ArrivalClock {
public:
    explicit ArrivalClock(uint64_t windowNs) : m_windowNs(windowNs) {}

    // A new stream of frames at `rate`: positions count from 0 again.
    void reset(unsigned rate);
    // At nowNs a packet was read whose first frame is at `frame` (frames
    // since the stream started), with `readableFrames` frames (the packet's
    // and those after it) there to read.
    void packetRead(uint64_t nowNs, uint64_t frame, uint64_t readableFrames);
    // When the frame at `frame` was captured; 0 before the first packet.
    uint64_t stampNs(uint64_t frame) const;

private:
    // The time of frame 0 that a packet allows at most.
    uint64_t boundFor(uint64_t nowNs, uint64_t lastFrame) const;

    uint64_t m_windowNs;
    unsigned m_rate = 1;
    bool m_started = false;
    uint64_t m_windowStartNs = 0;
    uint64_t m_currentMinNs = 0;
    uint64_t m_previousMinNs = 0;
};
