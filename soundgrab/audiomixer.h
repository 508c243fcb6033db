#pragma once
// The engine's block logic: decides when the next 10 ms block is ready,
// clocked by one source, and mixes the clock's and the microphone's blocks
// of the same stamp.
//
// The clock is the system-sound source, or a silent stand-in when there is
// none. While the system-sound device is lost, the silent stand-in clocks
// the mix, so the microphone (or silence) keeps flowing; the device clocks
// again once it is back. Block stamps only ever step forward by 10 ms, so
// the switches leave no jump in them. Stamps of ready blocks wait in a
// bounded FIFO, and a block is ready only when that FIFO holds one.

#include "stampqueue.h"

#include <cstdint>
#include <vector>

class AudioSource;

class AudioMixer {
public:
    AudioMixer();

    // None is owned; mic and fallbackClock may be null. fallbackClock stands
    // in for clock while clock's device is lost.
    void setSources(AudioSource* clock, AudioSource* mic, AudioSource* fallbackClock = nullptr);
    // A new time line: no queued stamps, the next stamp learnt again.
    void reset();

    // Asked once per pass of the audio thread.
    bool isBlockReady(float desktopGain, float micGain);
    // Takes the oldest ready stamp and mixes the sources' blocks for it,
    // clamped to -1.0..1.0. mixed points to 882 floats owned by the mixer.
    // False when no block is ready.
    bool mixNextBlock(float*& mixed, uint64_t& stamp);

    unsigned queuedStamps() const { return m_blockStamps.size(); }
    bool onFallbackClock() const { return m_onFallback; }

private:
    // Hands the clock to the stand-in when the device is lost, and back.
    void chooseClock(float desktopGain);
    AudioSource* activeClock() const { return m_onFallback ? m_fallback : m_clock; }
    void queueNextBlockStamp(float micGain);
    void addInto(AudioSource* source, uint64_t stamp);

    AudioSource* m_clock = nullptr;
    AudioSource* m_mic = nullptr;
    AudioSource* m_fallback = nullptr;
    bool m_onFallback = false;
    StampQueue m_blockStamps;
    uint64_t m_nextBlockStamp = 0;
    std::vector<float> m_mix;
};
