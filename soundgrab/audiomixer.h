#pragma once
// The engine's block logic: decides when the next 10 ms block is ready,
// clocked by one source, and mixes the clock's and the microphone's blocks
// of the same stamp.
//
// The clock is the system-sound source, or a silent stand-in when there is
// none. Until the system-sound device gives its first sound, and while it is
// lost, the silent stand-in clocks the mix, so the mix starts with the
// capture however late the device's sound comes, and the microphone (or
// silence) keeps flowing; the device clocks as soon as it gives sound.
// Block stamps only ever step forward by 10 ms, so the switches leave no
// jump in them. Stamps of ready blocks wait in a bounded FIFO, and a block
// is ready only when that FIFO holds one. The microphone's sound is taken
// at the block's stamp, or later by the delay a late microphone needs (see
// SourceDelay).

#include "sourcedelay.h"
#include "stampqueue.h"

#include <cstdint>
#include <string>
#include <vector>

class AudioSource;

class AudioMixer {
public:
    AudioMixer();

    // None is owned; mic and fallbackClock may be null. fallbackClock stands
    // in for clock until clock's device gives sound, and while it is lost.
    void setSources(AudioSource* clock, AudioSource* mic, AudioSource* fallbackClock = nullptr);
    // A new time line: no queued stamps, the next stamp learnt again, the
    // stand-in clocking until the device gives sound.
    void reset();

    // Asked once per pass of the audio thread.
    bool isBlockReady(float desktopGain, float micGain);
    // Takes the oldest ready stamp and mixes the sources' blocks for it,
    // clamped to -1.0..1.0. mixed points to 882 floats owned by the mixer.
    // False when no block is ready.
    bool mixNextBlock(float*& mixed, uint64_t& stamp);

    unsigned queuedStamps() const { return m_blockStamps.size(); }
    bool onFallbackClock() const { return m_onFallback; }
    // How much later than the clock's sound the microphone's is mixed.
    uint64_t micDelayMs() const { return m_micDelay.delayMs(); }

private:
    // Hands the clock to the stand-in when the device is lost, and to the
    // device when it gives sound.
    void chooseClock(float desktopGain);
    AudioSource* activeClock() const { return m_onFallback ? m_fallback : m_clock; }
    void queueNextBlockStamp(float micGain);
    void addInto(AudioSource* source, uint64_t stamp);
    // The microphone's stamp for the block at blockStamp.
    uint64_t micStampFor(uint64_t blockStamp);

    AudioSource* m_clock = nullptr;
    AudioSource* m_mic = nullptr;
    AudioSource* m_fallback = nullptr;
    bool m_onFallback = false;
    bool m_deviceSounded = false;  // on this time line
    StampQueue m_blockStamps;
    SourceDelay m_micDelay;
    std::string m_micName;  // for the log, read once per source
    uint64_t m_nextBlockStamp = 0;
    std::vector<float> m_mix;
};
