#pragma once
// The engine's block logic: mixes the system sound's and the microphone's
// sound by their stamps, in 10 ms blocks on the clock the video frames are
// stamped on, waiting for a source that is late.
//
// Each source cuts its sound on one grid of that clock (AudioSource), so the
// block stamped T takes every source's segment stamped T. The block is mixed
// once its 10 ms have passed and every source that is waited for holds sound
// up to its end. A source is waited for while it gives sound (it gave some
// within the last kSilentSourceMs) and its device is not lost; the mix
// waits for it at most kMaxSourceWaitMs past the block's end. So a source
// that hands over its sound in large pieces is heard where it belongs,
// however late it comes, and no source's sound is moved to another time to
// keep it. Sound that comes after its block was mixed is dropped, and the
// log says how much (LossLog); so do a lost device and a source that falls
// silent, once each time. With no source at all, silence goes out at the
// clock's pace.
//
// Volumes take effect from the block of the moment they were set
// (GainSchedule), however far the mix lags behind.
//
// Used by the audio thread alone; a pass allocates nothing.

#include "gainschedule.h"
#include "losslog.h"
#include "soundgrabtuning.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class AudioSource;

class AudioMixer {
public:
    enum Input { Desktop = 0, Mic = 1 };
    enum class LateSources { Wait, MixWithout };

    AudioMixer();

    // None is owned; either may be null.
    void setSources(AudioSource* desktop, AudioSource* mic);
    // A new time line: its first block is the one nowNs falls in; sound
    // from before it is not mixed.
    void reset(uint64_t nowNs);

    // Reads what the sources have, drops what came too late, and answers
    // whether the next block can be mixed at nowNs. With MixWithout it does
    // not wait for anyone (the capture ends). Asked once per pass of the
    // audio thread; the gains are the volumes set now.
    bool isBlockReady(float desktopGain, float micGain, uint64_t nowNs, LateSources late = LateSources::Wait);
    // Mixes the block that isBlockReady found ready, clamped to -1.0..1.0;
    // mixed points to 882 floats owned by the mixer. False when none was.
    bool mixNextBlock(float*& mixed, uint64_t& stamp);
    // Writes what the loss logs hold back (the capture ends).
    void finish();

    uint64_t nextBlockStamp() const { return m_nextStamp; }
    // A source's sound dropped because it came after its block was mixed.
    uint64_t droppedMs(Input input) const { return m_inputs[input].losses.totalMs(); }
    // Whether the mix waits for the source now.
    bool waitsFor(Input input) const;

private:
    struct Source {
        AudioSource* source = nullptr;
        std::string name;  // for the log, read once per source
        GainSchedule gains{soundgrab::tuning::kGainScheduleCapacity};
        LossLog losses;
        uint64_t lastSoundNs = 0;
        bool silent = false;  // reported as giving no sound
        bool lost = false;    // reported as lost
    };

    void read(Source& input, float gain, uint64_t nowNs, bool countLate);
    // Tells the log when a source stops or starts being waited for.
    void noteState(Source& input, uint64_t nowNs);
    bool isWaitedFor(const Source& input, uint64_t nowNs) const;
    bool covers(Source& input, uint64_t stamp) const;
    void addInto(Source& input, uint64_t stamp);

    std::array<Source, 2> m_inputs;
    uint64_t m_startStamp = 0;
    uint64_t m_nextStamp = 0;
    uint64_t m_nowNs = 0;
    bool m_ready = false;
    std::vector<float> m_mix;
};
