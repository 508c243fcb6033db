#pragma once
// The engine's block logic: mixes the system sound's and the microphone's
// sound by their stamps, in 10 ms blocks on the clock the video frames are
// stamped on, at an even pace.
//
// Each source cuts its sound on one grid of that clock (AudioSource), so the
// block stamped T takes every source's segment stamped T. The block is mixed
// once its 10 ms have passed and then the mix's delay: what the slowest of
// its sources needs. Each source's need is learnt from its deliveries (how
// long after its end the oldest sound of each came; at its first sound,
// foretold from how far behind our clock that sound is and the longest gap
// between deliveries its device clock saw), plus a margin, never more than
// kMaxSourceWaitMs. The delay grows when a source needs more and
// shrinks only when a source goes away (its device is lost), a block for
// each block mixed (the sound goes out at half or twice its pace for a
// moment, never pausing or bursting), so the sound goes out steadily, as
// the pictures do, and a source that hands over its sound in pieces is
// heard where it belongs. A source that stalls holds nothing up: past the delay its blocks
// go without it. Sound that comes after its block was mixed is dropped, and
// the log says how much (LossLog); so do a lost device, a source that falls
// silent, and one whose sound comes later than any source is waited for.
// With no source at all, silence goes out at the clock's pace.
//
// At the start each source's first sound is waited for, up to
// kFirstSoundWaitMs (its device clock holds a new stream's first window),
// and a clock window longer for one that began to deliver by then. At the
// end the sound on its way is waited for as during the live.
//
// Volumes take effect from the block of the moment they were set
// (GainSchedule), however far the mix lags behind.
//
// Used by the audio thread alone; a pass allocates nothing.

#include "gainschedule.h"
#include "logthrottle.h"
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
    enum class Phase {
        Live,    // blocks wait for the delay, the first ones for the sources' first sound
        Ending,  // the capture ends: the sound on its way is still waited for
        Now,     // nothing is waited for any longer
    };

    AudioMixer();

    // None is owned; either may be null.
    void setSources(AudioSource* desktop, AudioSource* mic);
    // A new time line: its first block is the one nowNs falls in; sound
    // from before it is not mixed.
    void reset(uint64_t nowNs);

    // Reads what the sources have, learns what they need, drops what came
    // too late, and answers whether the next block can be mixed at nowNs.
    // Asked once per pass of the audio thread; the gains are the volumes
    // set now.
    bool isBlockReady(float desktopGain, float micGain, uint64_t nowNs, Phase phase = Phase::Live);
    // Mixes the block that isBlockReady found ready, clamped to -1.0..1.0;
    // mixed points to 882 floats owned by the mixer. False when none was.
    bool mixNextBlock(float*& mixed, uint64_t& stamp);
    // The capture ended: says what of each source's sound had not come for
    // the last block, and writes what the loss logs hold back.
    void finish();

    uint64_t nextBlockStamp() const { return m_nextStamp; }
    // How long after its end a block is mixed now (ms), and the delay it
    // moves to.
    uint64_t delayMs() const { return m_delayMs; }
    uint64_t targetDelayMs() const { return m_targetDelayMs; }
    // What the mix holds for a source: its need and the margin (ms).
    uint64_t waitMs(Input input) const { return m_inputs[input].waitMs; }
    // A source's sound dropped because it came after its block was mixed.
    uint64_t droppedMs(Input input) const { return m_inputs[input].losses.totalMs(); }

private:
    struct Source {
        AudioSource* source = nullptr;
        std::string name;  // for the log, read once per source
        GainSchedule gains{soundgrab::tuning::kGainScheduleCapacity};
        LossLog losses;
        LogThrottle beyondLog{soundgrab::tuning::kLossLogIntervalMs};
        uint64_t lastSoundNs = 0;
        // Its first sound since the start, or since it came back, came.
        bool heard = false;
        // The newest sound it gave ends here (ms); valid once heard.
        uint64_t soundEndMs = 0;
        uint64_t waitMs = 0;
        bool silent = false;  // reported as giving no sound
        bool lost = false;    // reported as lost
    };

    void read(Source& input, float gain, uint64_t nowNs, bool countLate);
    // What the source's latest delivery tells of its need.
    void learn(Source& input, uint64_t nowNs, uint64_t firstStamp, uint64_t newestStamp);
    // Tells the log when a source is lost, back, silent or gives sound again.
    void noteState(Source& input, uint64_t nowNs);
    // The delay is what the slowest source that is there needs.
    void updateDelay(const Source* cause);
    bool waitsForFirstSound(uint64_t nowNs);
    void addInto(Source& input, uint64_t stamp);

    std::array<Source, 2> m_inputs;
    uint64_t m_startNs = 0;
    uint64_t m_startStamp = 0;
    uint64_t m_nextStamp = 0;
    uint64_t m_nowNs = 0;
    // The delay blocks are mixed at, and the one it moves to.
    uint64_t m_delayMs = 0;
    uint64_t m_targetDelayMs = 0;
    bool m_firstSoundWaited = false;
    bool m_ready = false;
    std::vector<float> m_mix;
};
