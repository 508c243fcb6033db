#pragma once
// How long after it was heard the sound reaches the publisher (the mix's
// wait for late sources and the encoder's delay), told to the log once an
// interval: the median and the most of the packets in it. The figure shows
// how far the live's sound lags behind, which the picture has to wait for.
//
// Used by the audio thread alone; nothing is allocated after construction.

#include <cstdint>
#include <vector>

class SoundDelayStats {
public:
    SoundDelayStats();

    // A packet of sound heard at stampMs went out at nowMs.
    void packetSent(uint64_t stampMs, uint64_t nowMs);
    // Writes what the current interval holds (the capture ends); the next
    // packet starts a new interval.
    void flush(uint64_t nowMs);

private:
    void write(uint64_t nowMs);

    std::vector<uint32_t> m_delays;  // of the current interval, up to its capacity
    std::vector<uint32_t> m_sorted;  // room to find the median in
    unsigned m_count = 0;
    uint32_t m_most = 0;
    uint64_t m_intervalStartMs = 0;
};
