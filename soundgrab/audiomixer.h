#pragma once
// The engine's block logic: decides when the next 10 ms block is ready,
// clocked by one source, and mixes the clock's and the microphone's blocks
// of the same stamp.
//
// The clock is the system-sound source, or a silent stand-in when there is
// none. Stamps of ready blocks wait in a bounded FIFO, and a block is ready
// only when that FIFO holds one.

#include "stampqueue.h"

#include <cstdint>
#include <vector>

class AudioSource;

class AudioMixer {
public:
    AudioMixer();

    // Neither is owned; mic may be null.
    void setSources(AudioSource* clock, AudioSource* mic);
    // A new time line: no queued stamps, the next stamp learnt again.
    void reset();

    // Asked once per pass of the audio thread.
    bool isBlockReady(float desktopGain, float micGain);
    // Takes the oldest ready stamp and mixes the sources' blocks for it,
    // clamped to -1.0..1.0. mixed points to 882 floats owned by the mixer.
    // False when no block is ready.
    bool mixNextBlock(float*& mixed, uint64_t& stamp);

    unsigned queuedStamps() const { return m_blockStamps.size(); }

private:
    void queueNextBlockStamp(float micGain);
    void addInto(AudioSource* source, uint64_t stamp);

    AudioSource* m_clock = nullptr;
    AudioSource* m_mic = nullptr;
    StampQueue m_blockStamps;
    uint64_t m_nextBlockStamp = 0;
    std::vector<float> m_mix;
};
