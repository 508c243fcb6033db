#include "audiomixer.h"
#include "deviceclock.h"
#include "fakeaudiosource.h"
#include "gainschedule.h"
#include "logger.h"
#include "noisegatefilter.h"
#include "segmentqueue.h"
#include "soundgrabtuning.h"
#include "stampqueue.h"
#include "tempdir.h"
#include "timeunits.h"
#include "tonemeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using soundgrabtest::FakeAudioSource;
using soundgrabtest::sinePiece;
using namespace soundgrab::tuning;

namespace {

constexpr uint64_t kMs = kxplat::kNsPerMs;

// Takes every queued segment in stamp order and appends its floats.
std::vector<float> drain(AudioSource& source, std::vector<uint64_t>* stamps = nullptr)
{
    std::vector<float> out;
    uint64_t stamp = 0;
    while (source.GetOldestStamp(stamp)) {
        float* block = nullptr;
        EXPECT_TRUE(source.TakeBlock(&block, stamp));
        out.insert(out.end(), block, block + 882);
        if (stamps)
            stamps->push_back(stamp);
    }
    return out;
}

// The largest break in a sine: x[n-1] + x[n+1] - 2 cos(w) x[n] is 0 for a
// pure tone and jumps where a sample is inserted or lost.
double largestSineBreak(const std::vector<float>& mono, double rate, double frequency, size_t skip)
{
    const double c = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double worst = 0.0;
    for (size_t n = skip + 1; n + 1 < mono.size(); ++n)
        worst = std::max(worst, std::fabs(mono[n - 1] + mono[n + 1] - c * mono[n]));
    return worst;
}

// Where a tone that was sin(2 pi f t) at the device (t on our clock) lies in
// `mono`, a run of output samples starting at startMs: how much later than
// its place, in ms, told by its phase (so within half a period).
double placementMs(const std::vector<float>& mono, uint64_t startMs, double frequency)
{
    double re = 0;
    double im = 0;
    for (size_t n = 0; n < mono.size(); ++n) {
        const double t = double(startMs) / 1000.0 + double(n) / kOutputRate;
        re += mono[n] * std::cos(2.0 * M_PI * frequency * t);
        im += mono[n] * std::sin(2.0 * M_PI * frequency * t);
    }
    // mono = sin(2 pi f (t - d)) gives re = -N/2 sin(2 pi f d), im = N/2 cos(2 pi f d).
    const double phase = std::atan2(-re, im);
    return phase / (2.0 * M_PI * frequency) * 1000.0;
}

} // namespace

TEST(AudioSource, ResampledSoundKeepsItsTrueLength)
{
    // 48 kHz and 22.05 kHz (not a multiple of 100 Hz), and 44.1 kHz, which
    // is resampled too (its rate follows the device): every block becomes
    // an exact 882-float segment, 10 ms apart, with no sample inserted or
    // lost, and as many frames come out as the sound lasts.
    struct Case {
        unsigned rate;
        unsigned framesPerPiece;
    };
    for (const Case c : {Case{48000, 480}, Case{22050, 220}, Case{44100, 441}}) {
        SCOPED_TRACE(c.rate);
        FakeAudioSource source(1, c.rate);
        uint64_t frameIndex = 0;
        std::vector<uint64_t> stamps;
        std::vector<float> out;
        for (unsigned i = 0; i < 300; ++i) {
            const uint64_t stampNs = 100000 * kMs + frameIndex * kxplat::kNsPerSecond / c.rate;
            source.queueNs(sinePiece(c.framesPerPiece, 1, c.rate, 1000.0, 0.5, frameIndex), stampNs);
            ASSERT_TRUE(source.PullAudio());
            const std::vector<float> taken = drain(source, &stamps);
            out.insert(out.end(), taken.begin(), taken.end());
        }
        ASSERT_FALSE(stamps.empty());
        for (size_t i = 1; i < stamps.size(); ++i)
            ASSERT_EQ(stamps[i] - stamps[i - 1], 10u) << "segment " << i;
        // The sound ends where its last frame's time says, within a block.
        const double endMs = stamps.back() + 10.0;
        const double soundEndMs = 100000.0 + double(frameIndex) * 1000.0 / c.rate;
        EXPECT_NEAR(endMs, soundEndMs, 10.0);

        const std::vector<float> left = soundgrabtest::channelOf(out, 0);
        EXPECT_LT(largestSineBreak(left, 44100, 1000, 882), 0.01);
        EXPECT_EQ(left, soundgrabtest::channelOf(out, 1));
    }
}

TEST(AudioSource, SoundLandsAtItsStampOnTheGridWhateverTheDeviceClock)
{
    // A stereo device captures, of our clock's time t, sin(2 pi 25 t) on its
    // left channel and sin(2 pi 1000 t) on its right, in 10 ms pieces of its
    // own frames, for 20 s. Its clock model stamps each piece (with the error
    // the case says) and gives its frame period. Wherever the pieces fall,
    // the sound comes out cut on the 10 ms grid, each sample at the time it
    // was heard (the slow tone's phase tells), with no break in the fast one.
    constexpr double kSlowHz = 25.0;
    constexpr double kFastHz = 1000.0;
    struct Case {
        const char* what;
        unsigned rate;
        double trueRate;  // device frames per second of our clock
        uint64_t startNs;
        std::function<double(unsigned i)> stampErrorMs;  // of piece i
        double periodError;                              // of the model's period
        double worstMs;  // placement after the first second
        double lastMs;   // and at the end
    };
    std::mt19937 random(7);
    std::vector<double> jitter(2000);
    for (double& e : jitter)
        e = (double(random() % 1000) / 1000.0 - 0.5) * 0.6;  // +-0.3 ms, the model's rounding
    const auto none = [](unsigned) { return 0.0; };
    const std::vector<Case> cases = {
        {"on the grid", 48000, 48000, 200000 * kMs, none, 0, 0.05, 0.05},
        {"off the grid", 44100, 44100, 200003 * kMs + 700000, none, 0, 0.05, 0.05},
        {"a card 0.2 % fast", 48000, 48096, 200000 * kMs, none, 0, 0.05, 0.05},
        {"a monitor that hands over 0.17 % more than real time", 44100, 44100 * 1.0017, 200000 * kMs, none, 0, 0.05,
         0.05},
        // What the rate is off, the correction's time constant holds it off.
        {"a card 0.2 % slow whose model's rate is 0.03 % off", 48000, 47904, 200000 * kMs, none, 0.0003, 1.3, 1.3},
        {"a model that jitters", 48000, 48000, 200000 * kMs, [&](unsigned i) { return jitter[i % jitter.size()]; }, 0,
         0.3, 0.3},
        // The model learns 6 ms better after 5 s: the sound moves there over
        // some seconds, without a break.
        {"a model corrected by 6 ms", 48000, 48000, 200000 * kMs, [](unsigned i) { return i < 500 ? 6.0 : 0.0; },
         0, 6.5, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioSource source(2, c.rate);
        const double truePeriodNs = double(kxplat::kNsPerSecond) / c.trueRate;
        source.setFramePeriodNs(truePeriodNs * (1.0 + c.periodError));
        const unsigned frames = c.rate / 100;
        uint64_t frame = 0;
        std::vector<float> out;
        std::vector<uint64_t> stamps;
        for (unsigned i = 0; i < 2000; ++i) {
            std::vector<float> piece(2 * frames);
            for (unsigned k = 0; k < frames; ++k) {
                const double t = (double(c.startNs) + double(frame + k) * truePeriodNs) / 1e9;
                piece[2 * k] = float(0.5 * std::sin(2.0 * M_PI * kSlowHz * t));
                piece[2 * k + 1] = float(0.5 * std::sin(2.0 * M_PI * kFastHz * t));
            }
            const double trueStampNs = double(c.startNs) + double(frame) * truePeriodNs;
            source.queueNs(std::move(piece), uint64_t(trueStampNs + c.stampErrorMs(i) * 1e6));
            frame += frames;
            ASSERT_TRUE(source.PullAudio());
            const std::vector<float> taken = drain(source, &stamps);
            out.insert(out.end(), taken.begin(), taken.end());
        }
        ASSERT_GT(stamps.size(), 1900u);
        for (size_t i = 1; i < stamps.size(); ++i)
            ASSERT_EQ(stamps[i], stamps[i - 1] + 10) << i;
        EXPECT_EQ(stamps.front() % 10, 0u);
        EXPECT_LT(largestSineBreak(soundgrabtest::channelOf(out, 1), 44100, kFastHz, 882), 0.01);
        // Each second's placement; the last one's is that of a model without error.
        const std::vector<float> slow = soundgrabtest::channelOf(out, 0);
        double worst = 0;
        double last = 0;
        for (size_t second = 1; second + 1 < stamps.size() / 100; ++second) {
            const std::vector<float> part(slow.begin() + long(second * 44100), slow.begin() + long((second + 1) * 44100));
            last = placementMs(part, stamps.front() + second * 1000, kSlowHz);
            worst = std::max(worst, std::fabs(last));
        }
        EXPECT_LT(worst, c.worstMs);
        EXPECT_LT(std::fabs(last), c.lastMs);
        EXPECT_EQ(source.gapMs(), 0u);
        EXPECT_EQ(source.overlapDroppedMs(), 0u);
    }
}

TEST(AudioSource, ATimeLineThatJumpsIsRealignedAtOnce)
{
    // 10 ms pieces stamped 10 ms apart, but for one jump at the 50th: forward
    // (the device gave nothing for a while: its sound goes on after a hole in
    // the stamps), back (its time line went back: the sound for a time that
    // was cut already is dropped), or a little late (followed smoothly).
    struct Case {
        const char* what;
        int64_t jumpMs;
        uint64_t holeMs;
        uint64_t overlapMs;
    };
    for (const Case c : {Case{"a gap of 200 ms", 200, 200, 0}, Case{"back 200 ms", -200, 0, 200},
                         Case{"30 ms late", 30, 0, 0}}) {
        SCOPED_TRACE(c.what);
        FakeAudioSource source(2, 44100);
        int64_t stampMs = 50000;
        for (int i = 0; i < 100; ++i) {
            if (i == 50)
                stampMs += c.jumpMs;
            source.queueConstant(441, 0.25f, uint64_t(stampMs));
            stampMs += 10;
            ASSERT_TRUE(source.PullAudio());
        }
        std::vector<uint64_t> stamps;
        drain(source, &stamps);
        uint64_t holes = 0;
        for (size_t i = 1; i < stamps.size(); ++i) {
            ASSERT_GT(stamps[i], stamps[i - 1]) << i;
            holes += stamps[i] - stamps[i - 1] - 10;
        }
        EXPECT_NEAR(double(holes), double(c.holeMs), 10.0);
        EXPECT_NEAR(double(source.gapMs()), double(c.holeMs), 1.0);
        EXPECT_NEAR(double(source.overlapDroppedMs()), double(c.overlapMs), 10.0);
        // The newest sound is where its stamps say; a small lateness is
        // followed a few ms a second.
        EXPECT_NEAR(double(stamps.back()), double(stampMs - 20), c.jumpMs == 30 ? 30.0 : 10.0);
    }
}

TEST(AudioSource, TakeBlockRules)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> segments;
        uint64_t wanted;
        bool taken;
        unsigned left;
    };
    const std::vector<Case> cases = {
        {"exact stamp", {100, 110}, 100, true, 1},
        {"older segments deleted, the one at the stamp taken", {100, 110, 120}, 110, true, 1},
        {"nothing at the stamp: silence, the later one stays", {120}, 110, false, 1},
        {"empty queue: silence", {}, 100, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioSource source(2, 44100);
        for (uint64_t stamp : c.segments)
            source.queueConstant(441, 0.25f, stamp);
        // One more piece brings the last one out of the resampler's filter.
        if (!c.segments.empty())
            source.queueConstant(441, 0.25f, c.segments.back() + 10);
        while (source.PullAudio()) {
        }
        ASSERT_EQ(source.segmentCount(), c.segments.size());
        float* block = nullptr;
        EXPECT_EQ(source.TakeBlock(&block, c.wanted), c.taken);
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 882; ++i)
            ASSERT_NEAR(block[i], c.taken ? 0.25f : 0.0f, c.taken && c.wanted == c.segments.front() ? 0.25f : 1e-3f)
                << i;
        EXPECT_EQ(source.segmentCount(), c.left);
    }
}

TEST(AudioSource, GainFiltersAndTheQueueBound)
{
    // The gain and the filters work on a segment as it is taken, however
    // long it waited: a mute is heard at once.
    FakeAudioSource source(2, 44100);
    NoiseGateFilter gate;
    gate.SetThreshold(0);  // never opens
    source.AddFilter(&gate);
    for (uint64_t stamp = 1000; stamp < 1100; stamp += 10)
        source.queueConstant(441, 0.2f, stamp);
    while (source.PullAudio()) {
    }
    float* block = nullptr;
    source.TakeBlock(&block, 1040, 2.0f);
    EXPECT_EQ(block[0], 0.0f);
    source.RemoveFilter(&gate);
    source.TakeBlock(&block, 1050, 2.0f);
    EXPECT_NEAR(block[0], 0.4f, 1e-3f);
    source.TakeBlock(&block, 1060, 0.0f);
    EXPECT_EQ(block[0], 0.0f);

    // Nobody takes: beyond its capacity the oldest segments go.
    FakeAudioSource unread(2, 44100, 0, 100);
    for (unsigned i = 0; i < 250; ++i)
        unread.queueConstant(441, 0.1f, 5000 + 10 * i);
    while (unread.PullAudio()) {
    }
    EXPECT_EQ(unread.segmentCount(), 100u);
    EXPECT_EQ(unread.GetBufferedSpan(), 990u);
    uint64_t oldest = 0;
    ASSERT_TRUE(unread.GetOldestStamp(oldest));
    EXPECT_EQ(unread.DropOlderThan(oldest + 500), 50u);
    EXPECT_EQ(unread.segmentCount(), 50u);
}

TEST(Queues, RingsDropTheOldestAndRefuseEmptyTakes)
{
    StampQueue stamps(3);
    uint64_t stamp = 77;
    EXPECT_FALSE(stamps.pop(stamp));
    EXPECT_EQ(stamp, 77u);
    EXPECT_TRUE(stamps.push(1));
    EXPECT_TRUE(stamps.push(2));
    EXPECT_TRUE(stamps.push(3));
    EXPECT_FALSE(stamps.push(4));
    for (uint64_t expected : {2u, 3u, 4u}) {
        ASSERT_TRUE(stamps.pop(stamp));
        EXPECT_EQ(stamp, expected);
    }
    EXPECT_TRUE(stamps.empty());

    SegmentQueue segments(2, 4);
    bool dropped = true;
    segments.pushBack(&dropped).stamp = 1;
    EXPECT_FALSE(dropped);
    segments.pushBack(&dropped).stamp = 2;
    segments.pushBack(&dropped).stamp = 3;
    EXPECT_TRUE(dropped);
    EXPECT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments.front().stamp, 2u);
    EXPECT_EQ(segments.back().stamp, 3u);
}

TEST(GainSchedule, AVolumeTakesEffectFromTheBlockOfItsMoment)
{
    GainSchedule gains(4);
    EXPECT_EQ(gains.at(0), 1.0f);
    gains.set(1000, 1.0f);  // no change
    EXPECT_EQ(gains.size(), 1u);
    gains.set(1000, 0.0f);  // a mute at 1000
    gains.set(1004, 0.5f);  // and 0.5 within the same block: the last counts
    gains.set(2000, 1.0f);
    EXPECT_EQ(gains.at(990), 1.0f);
    EXPECT_EQ(gains.at(1000), 0.5f);
    EXPECT_EQ(gains.at(1990), 0.5f);
    EXPECT_EQ(gains.at(2000), 1.0f);
    EXPECT_EQ(gains.size(), 1u);
    // Full: the oldest change gives way.
    for (uint64_t at : {3000u, 3010u, 3020u, 3030u, 3040u})
        gains.set(at, float(at % 100) / 100.0f);
    EXPECT_EQ(gains.size(), 4u);
    EXPECT_FLOAT_EQ(gains.at(3035), 0.3f);
}

namespace {

// The mixer as the audio thread runs it, on a clock of the test's: a pass
// every 5 ms; each pass mixes what is ready.
struct MixedBlock {
    uint64_t stamp;
    uint64_t mixedAtMs;
    float value;  // the block's middle sample: the sources' values are constant over 10 ms
};

std::vector<MixedBlock> runPasses(AudioMixer& mixer, uint64_t fromMs, uint64_t toMs,
                                  const std::function<void(uint64_t nowMs)>& arrive,
                                  const std::function<float(uint64_t nowMs)>& micGain = {})
{
    std::vector<MixedBlock> blocks;
    for (uint64_t now = fromMs; now < toMs; now += 5) {
        if (arrive)
            arrive(now);
        const float gain = micGain ? micGain(now) : 1.0f;
        while (mixer.isBlockReady(1.0f, gain, now * kMs)) {
            float* mixed = nullptr;
            uint64_t stamp = 0;
            EXPECT_TRUE(mixer.mixNextBlock(mixed, stamp));
            blocks.push_back({stamp, now, mixed[kBlockFloats / 2]});
        }
    }
    return blocks;
}

// The microphone's sound tells its time: a value per 10 ms, 0.001 to 0.099.
float micValue(uint64_t stampMs)
{
    return 0.001f * float(1 + (stampMs / 10) % 99);
}

// Pieces of 10 ms of constant value at each stamp in [from, to).
void feed(FakeAudioSource& source, uint64_t fromMs, uint64_t toMs, const std::function<float(uint64_t)>& value)
{
    for (uint64_t stamp = fromMs; stamp < toMs; stamp += 10)
        source.queueConstant(441, value(stamp), stamp);
}

std::string castkitLog()
{
    return testsupport::readFile(moduleLogPath(ModuleLog::Castkit));
}

// The delay the mix keeps for a source whose deliveries come gapMs apart and
// lateMs after their last sound: also the 10 ms segment the resampler is
// still cutting when a piece has come, the margin, on the blocks' grid.
uint64_t delayFor(uint64_t gapMs, uint64_t lateMs = 0)
{
    return (gapMs + lateMs + kBlockMs + kSourceWaitMarginMs + kBlockMs - 1) / kBlockMs * kBlockMs;
}

// The system sound delivering every 10 ms and a microphone in pieces of
// its own, mixed from startMs on.
struct MixRig {
    explicit MixRig(uint64_t startMs, uint64_t micPieceMs = 10)
    {
        desktop.setDeliveryGapMs(10);
        mic.setDeliveryGapMs(micPieceMs);
        mixer.setSources(&desktop, &mic);
        mixer.reset(startMs * kMs);
    }
    FakeAudioSource desktop{2, 44100};
    FakeAudioSource mic{1, 44100};
    AudioMixer mixer;
};

size_t countOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(AudioMixer, MixesTheSourcesSoundOfEachStampWithGainsAndClamping)
{
    // Both sources on time; the system sound at 0.5, the microphone at 0.01 x i.
    MixRig rig(10000);
    FakeAudioSource& desktop = rig.desktop;
    FakeAudioSource& mic = rig.mic;
    AudioMixer& mixer = rig.mixer;
    const auto blocks = runPasses(mixer, 10000, 10400, [&](uint64_t now) {
        if (now % 10 == 0) {
            desktop.queueConstant(441, 0.5f, now - 10);
            mic.queueConstant(441, micValue(now - 10), now - 10);
        }
    });
    ASSERT_GE(blocks.size(), 30u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].stamp, 10000 + 10 * i);
        // The resampler's filter needs its first blocks to settle.
        if (i >= 2) {
            EXPECT_NEAR(blocks[i].value, 0.5f + micValue(blocks[i].stamp), 2e-3f) << i;
        }
        // Prompt sources: mixed a delivery's gap and the margin after.
        EXPECT_LE(blocks[i].mixedAtMs, blocks[i].stamp + 10 + delayFor(10) + 5) << i;
    }
    EXPECT_EQ(mixer.droppedMs(AudioMixer::Mic), 0u);

    // Gains per source; the sum clamped to full scale.
    FakeAudioSource loud(2, 44100);
    FakeAudioSource voice(2, 44100);
    feed(loud, 500, 700, [](uint64_t) { return -0.8f; });
    feed(voice, 500, 700, [](uint64_t) { return -0.7f; });
    AudioMixer clamped;
    clamped.setSources(&loud, &voice);
    clamped.reset(500 * kMs);
    const auto clipped = runPasses(clamped, 700, 720, {});
    ASSERT_GT(clipped.size(), 10u);
    EXPECT_EQ(clipped[5].value, -1.0f);
}

TEST(AudioMixer, EachSourceIsWaitedForWhatItsDeliveriesNeedAtAnEvenPace)
{
    // The system sound comes every 10 ms, on time; the microphone as the case
    // says, its device clock having seen how it delivers. Its stamps say when
    // each piece was heard, however late it comes. Every block holds both
    // sources' sound of its own time; the mix keeps one delay (what the
    // slower source needs and the margin), so blocks go out at the clock's
    // pace, never in bursts; nothing is dropped.
    struct Case {
        const char* what;
        uint64_t pieceMs;  // the microphone's pieces come this far apart...
        uint64_t lateMs;   // ...this late after their last sound
    };
    constexpr uint64_t kStart = 100000;
    constexpr uint64_t kEnd = kStart + 20000;
    const Case cases[] = {
        {"on time", 10, 0},
        {"in 20 ms pieces", 20, 0},
        {"in 500 ms pieces", 500, 0},
        {"400 ms late throughout", 10, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixRig rig(kStart, c.pieceMs);
        FakeAudioSource& desktop = rig.desktop;
        FakeAudioSource& mic = rig.mic;
        AudioMixer& mixer = rig.mixer;
        const auto blocks = runPasses(mixer, kStart, kEnd, [&](uint64_t now) {
            if (now % 10 != 0)
                return;
            desktop.queueConstant(441, 0.5f, now - 10);
            const uint64_t heardUpTo = now - c.lateMs;
            if (now >= kStart + c.lateMs + c.pieceMs && (now - kStart - c.lateMs) % c.pieceMs == 0)
                feed(mic, heardUpTo - c.pieceMs, heardUpTo, micValue);
        });
        ASSERT_GT(blocks.size(), 1900u);
        // What the microphone needs: its pieces' gap and lateness, the margin,
        // on the blocks' grid.
        const uint64_t expectedDelay = delayFor(c.pieceMs, c.lateMs);
        EXPECT_EQ(mixer.delayMs(), expectedDelay);
        unsigned wrong = 0;
        uint64_t earliest = ~uint64_t(0);
        uint64_t latest = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_EQ(blocks[i].stamp, kStart + 10 * i) << i;
            // The first 10 ms of the filters' start and sound from before
            // the first piece aside.
            if (blocks[i].stamp >= kStart + 20 && std::fabs(blocks[i].value - 0.5f - micValue(blocks[i].stamp)) > 2e-3f)
                ++wrong;
            // The backlog of the first sound goes at once; from then on the pace.
            if (blocks[i].stamp >= kStart + 3000) {
                earliest = std::min(earliest, blocks[i].mixedAtMs - blocks[i].stamp);
                latest = std::max(latest, blocks[i].mixedAtMs - blocks[i].stamp);
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GE(earliest, 10 + expectedDelay);
        EXPECT_LE(latest, earliest + 5);
        EXPECT_EQ(mixer.droppedMs(AudioMixer::Mic), 0u);
        EXPECT_EQ(mixer.droppedMs(AudioMixer::Desktop), 0u);
    }
}

TEST(AudioMixer, ADelayThatGrowsSlowsTheSoundForAMomentAndNeverStopsIt)
{
    // A prompt microphone whose sound once comes 400 ms late (its device
    // was held up), then prompt again: the mix grows its delay to what that
    // took, a block for each block mixed, so blocks go out at half their
    // pace for a moment and never stop; from then on nothing is late again.
    constexpr uint64_t kStart = 700000;
    constexpr uint64_t kHeldAtMs = 5000;
    constexpr uint64_t kHeldForMs = 400;
    MixRig rig(kStart);
    FakeAudioSource& desktop = rig.desktop;
    FakeAudioSource& mic = rig.mic;
    AudioMixer& mixer = rig.mixer;
    const auto blocks = runPasses(mixer, kStart, kStart + 12000, [&](uint64_t now) {
        if (now % 10 != 0)
            return;
        const uint64_t t = now - kStart;
        desktop.queueConstant(441, 0.5f, now - 10);
        if (t >= kHeldAtMs && t < kHeldAtMs + kHeldForMs)
            return;
        if (t == kHeldAtMs + kHeldForMs) {
            feed(mic, now - kHeldForMs - 10, now, micValue);
            return;
        }
        feed(mic, now - 10, now, micValue);
    });
    ASSERT_GT(blocks.size(), 1100u);
    const uint64_t grown = delayFor(kHeldForMs);
    EXPECT_EQ(mixer.delayMs(), grown);
    uint64_t longestApartMs = 0;
    for (size_t i = 1; i < blocks.size(); ++i) {
        if (blocks[i].stamp >= kStart + 1000)
            longestApartMs = std::max(longestApartMs, blocks[i].mixedAtMs - blocks[i - 1].mixedAtMs);
    }
    EXPECT_LE(longestApartMs, 2 * kBlockMs + 5);
    // What came later than the delay then was dropped, nothing after.
    const uint64_t dropped = mixer.droppedMs(AudioMixer::Mic);
    EXPECT_GT(dropped, 0u);
    EXPECT_LE(dropped, kHeldForMs);
    unsigned wrongAfter = 0;
    for (const MixedBlock& block : blocks) {
        if (block.stamp >= kStart + kHeldAtMs + kHeldForMs + 100)
            wrongAfter += std::fabs(block.value - 0.5f - micValue(block.stamp)) > 2e-3f ? 1 : 0;
    }
    EXPECT_EQ(wrongAfter, 0u);
}

TEST(AudioMixer, SoundLaterThanAnySourceIsWaitedForIsDroppedAndLogged)
{
    initModuleLog(ModuleLog::Castkit);
    const std::string before = castkitLog();
    const size_t lateLinesBefore = countOf(before, "came too late for the mix");
    const size_t beyondLinesBefore = countOf(before, "later than the mix waits for any source");
    // Three times the microphone's sound of 3 s comes at once, 3 s late (a
    // device that stalled): the mix does not wait for it, and drops what
    // comes later than the delay. The first time gets a line at once, the
    // two others (within 10 s of it) one line between them, at the end.
    constexpr uint64_t kStart = 200000;
    constexpr uint64_t kLateFrom[] = {2000, 6000, 10000};
    constexpr uint64_t kLateMs = 3000;
    MixRig rig(kStart);
    FakeAudioSource& desktop = rig.desktop;
    FakeAudioSource& mic = rig.mic;
    AudioMixer& mixer = rig.mixer;
    const auto blocks = runPasses(mixer, kStart, kStart + 20000, [&](uint64_t now) {
        if (now % 10 != 0)
            return;
        desktop.queueConstant(441, 0.5f, now - 10);
        const uint64_t t = now - kStart;
        for (uint64_t from : kLateFrom) {
            if (t >= from && t < from + kLateMs)
                return;
            if (t == from + kLateMs) {
                feed(mic, kStart + from - 10, now, micValue);
                return;
            }
        }
        feed(mic, now - 10, now, micValue);
    });
    ASSERT_GT(blocks.size(), 1900u);
    const uint64_t delay = mixer.delayMs();
    EXPECT_EQ(delay, delayFor(10));
    unsigned withoutMic = 0;
    for (const MixedBlock& block : blocks) {
        ASSERT_LE(block.mixedAtMs, block.stamp + 10 + delay + 5);
        withoutMic += std::fabs(block.value - 0.5f) < 1e-4f ? 1 : 0;
    }
    // Each time, what came later than the delay went without it.
    const double expectedDropped = 3.0 * double(kLateMs + 10 - delay);
    EXPECT_NEAR(double(withoutMic) * 10, expectedDropped, 40.0);
    EXPECT_NEAR(double(mixer.droppedMs(AudioMixer::Mic)), expectedDropped, 40.0);
    EXPECT_EQ(countOf(castkitLog(), "came too late for the mix"), lateLinesBefore + 1);
    mixer.finish();
    std::string log = castkitLog();
    EXPECT_EQ(countOf(log, "came too late for the mix"), lateLinesBefore + 2);
    EXPECT_NE(log.find("of its sound were dropped (2 times)"), std::string::npos) << log;
    // The late deliveries said so once in 10 s.
    EXPECT_EQ(countOf(log, "later than the mix waits for any source"), beyondLinesBefore + 1) << log;

    // A source that hands over 2 s pieces, more than any source is waited
    // for: said as such, and its sound dropped; the system sound goes at its
    // own pace.
    FakeAudioSource virtualMic(1, 44100);
    AudioMixer large;
    large.setSources(&desktop, &virtualMic);
    large.reset((kStart + 30000) * kMs);
    const auto largeBlocks = runPasses(large, kStart + 30000, kStart + 38000, [&](uint64_t now) {
        if (now % 10 != 0)
            return;
        desktop.queueConstant(441, 0.5f, now - 10);
        if (now % 2000 == 0)
            feed(virtualMic, now - 2000, now, micValue);
    });
    ASSERT_GT(largeBlocks.size(), 500u);
    EXPECT_LE(large.delayMs(), delayFor(10));
    EXPECT_GT(large.droppedMs(AudioMixer::Mic), 4000u);
    large.finish();
    EXPECT_EQ(countOf(castkitLog(), "later than the mix waits for any source"), beyondLinesBefore + 2);
}

TEST(AudioMixer, AStalledSourceHoldsNothingUpAndALostOneNoLongerCountsInTheDelay)
{
    // The microphone hands over 100 ms pieces; it gives nothing from 3 s to
    // 10 s (stalled), or its device is lost then; it gives sound again at 10
    // s. The system sound goes on at the mix's pace throughout: a stalled
    // microphone keeps the delay it needs (it is still there), a lost one
    // leaves only the system sound's, and its return brings its own back.
    // No source at all: silence at the clock's pace.
    struct Case {
        const char* what;
        bool lost;
        bool noSources;
    };
    constexpr uint64_t kStart = 300000;
    constexpr uint64_t kPieceMs = 100;
    const uint64_t desktopDelay = delayFor(10);
    const uint64_t micDelay = delayFor(kPieceMs);
    for (const Case c : {Case{"stalled", false, false}, Case{"lost", true, false}, Case{"no source", false, true}}) {
        SCOPED_TRACE(c.what);
        FakeAudioSource desktop(2, 44100);
        FakeAudioSource mic(1, 44100);
        desktop.setDeliveryGapMs(10);
        mic.setDeliveryGapMs(kPieceMs);
        AudioMixer mixer;
        if (c.noSources)
            mixer.setSources(nullptr, nullptr);
        else
            mixer.setSources(&desktop, &mic);
        mixer.reset(kStart * kMs);
        uint64_t delayWhileAway = 0;
        const auto blocks = runPasses(mixer, kStart, kStart + 14000, [&](uint64_t now) {
            const uint64_t t = now - kStart;
            // The sound of [3 s, 10 s) never comes; a lost device is away
            // from when its last piece came until its next one.
            mic.setLost(c.lost && t > 3000 && t < 10050);
            if (t == 9000)
                delayWhileAway = mixer.delayMs();
            if (now % 10 != 0)
                return;
            desktop.queueConstant(441, 0.5f, now - 10);
            const uint64_t pieceFrom = t - kPieceMs;
            if (t % kPieceMs == 0 && t > 0 && (pieceFrom < 3000 || pieceFrom >= 10000))
                feed(mic, now - kPieceMs, now, micValue);
        });
        ASSERT_GT(blocks.size(), 1350u);
        uint64_t latest = 0;
        unsigned wrong = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_EQ(blocks[i].stamp, kStart + 10 * i);
            latest = std::max(latest, blocks[i].mixedAtMs - (blocks[i].stamp + 10));
            const uint64_t t = blocks[i].stamp - kStart;
            const float expected =
                c.noSources ? 0.0f : 0.5f + (t >= 3000 && t < 10000 ? 0.0f : micValue(blocks[i].stamp));
            // The filters' start and the pieces' edges aside; a lost device's
            // first sound after its return is learnt afresh, and what came
            // before its delay was learnt again is late.
            const bool edge = t < 20 || (t >= 2980 && t < 3010) || (t >= 9980 && t < (c.lost ? 10110 : 10020));
            if (!edge && std::fabs(blocks[i].value - expected) > 2e-3f)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        if (c.noSources) {
            EXPECT_LE(latest, 5u);
            continue;
        }
        EXPECT_LE(latest, micDelay + 5);
        EXPECT_EQ(delayWhileAway, c.lost ? desktopDelay : micDelay);
        EXPECT_EQ(mixer.delayMs(), micDelay);
    }
}

TEST(AudioMixer, TheFirstSoundIsWaitedForOnceAtTheStart)
{
    // A new stream's first second is held while its device clock learns it:
    // the microphone's first sound comes 1 s after it began to deliver, all
    // of it at once, then every 20 ms. The mix waits for it, then goes on at
    // its delay; for one that began to deliver 1.9 s in, a clock window
    // longer. A microphone that gives nothing is waited for at the start up
    // to the first-sound wait, and holds nothing up after.
    struct Case {
        const char* what;
        bool gives;
        uint64_t beginsMs;  // it begins to deliver; its sound comes a second later
    };
    constexpr uint64_t kStart = 500000;
    for (const Case c : {Case{"held first second", true, 0}, Case{"begins late, held", true, 1900},
                         Case{"nothing at all", false, 0}}) {
        SCOPED_TRACE(c.what);
        MixRig rig(kStart, 20);
        FakeAudioSource& desktop = rig.desktop;
        FakeAudioSource& mic = rig.mic;
        AudioMixer& mixer = rig.mixer;
        const uint64_t comesMs = c.beginsMs + 1000;
        const auto blocks = runPasses(mixer, kStart, kStart + 6000, [&](uint64_t now) {
            const uint64_t t = now - kStart;
            mic.setLearning(c.gives && t >= c.beginsMs && t < comesMs);
            if (now % 10 != 0)
                return;
            if (t >= comesMs && t % 20 == 0 && c.gives)
                feed(mic, t == comesMs ? kStart + c.beginsMs : now - 20, now, micValue);
            if (t >= 1000)
                feed(desktop, t == 1000 ? kStart : now - 10, now, [](uint64_t) { return 0.5f; });
        });
        ASSERT_GT(blocks.size(), 500u);
        EXPECT_EQ(blocks.front().stamp, kStart);
        EXPECT_EQ(blocks.front().mixedAtMs, kStart + (c.gives ? comesMs : kFirstSoundWaitMs));
        const uint64_t delay = delayFor(20);
        unsigned wrong = 0;
        for (const MixedBlock& block : blocks) {
            const uint64_t t = block.stamp - kStart;
            const bool micHeard = c.gives && t >= c.beginsMs;
            // The filters' start, and the microphone's when it begins late.
            if (t >= 20 && !(t >= c.beginsMs && t < c.beginsMs + 20) &&
                std::fabs(block.value - 0.5f - (micHeard ? micValue(block.stamp) : 0.0f)) > 2e-3f)
                ++wrong;
            if (t >= 3000) {
                EXPECT_LE(block.mixedAtMs, block.stamp + 10 + (c.gives ? delay : delayFor(10)) + 5);
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(mixer.droppedMs(AudioMixer::Mic), 0u);
        EXPECT_EQ(mixer.droppedMs(AudioMixer::Desktop), 0u);
    }
}

TEST(AudioMixer, AtTheEndTheSoundOnItsWayIsWaitedFor)
{
    // The live stops at 5.25 s, in the middle of the microphone's 500 ms
    // piece: the blocks up to the stop wait for that piece as during the
    // live, and hold all of it. A microphone that stopped delivering just
    // before is said to have been missing at the end.
    initModuleLog(ModuleLog::Castkit);
    struct Case {
        const char* what;
        uint64_t stopsDeliveringAtMs;
    };
    constexpr uint64_t kStart = 600000;
    constexpr uint64_t kStopMs = 5250;
    for (const Case c : {Case{"delivering", 100000}, Case{"stalled at 5 s", 5000}}) {
        SCOPED_TRACE(c.what);
        const size_t missingBefore = countOf(castkitLog(), "had not come when the capture ended");
        FakeAudioSource mic(1, 44100);
        mic.setDeliveryGapMs(500);
        AudioMixer mixer;
        mixer.setSources(nullptr, &mic);
        mixer.reset(kStart * kMs);
        const auto arrive = [&](uint64_t now) {
            const uint64_t t = now - kStart;
            if (t % 500 == 0 && t > 0 && t <= c.stopsDeliveringAtMs)
                feed(mic, now - 500, now, [](uint64_t) { return 0.25f; });
        };
        auto blocks = runPasses(mixer, kStart, kStart + kStopMs, arrive);
        for (uint64_t now = kStart + kStopMs; mixer.nextBlockStamp() + 10 <= kStart + kStopMs; now += 5) {
            ASSERT_LT(now, kStart + kStopMs + kMaxSourceWaitMs);
            arrive(now);
            float* mixed = nullptr;
            uint64_t stamp = 0;
            if (mixer.isBlockReady(1.0f, 1.0f, now * kMs, AudioMixer::Phase::Ending) &&
                mixer.mixNextBlock(mixed, stamp))
                blocks.push_back({stamp, now, mixed[kBlockFloats / 2]});
        }
        mixer.finish();
        ASSERT_EQ(blocks.back().stamp + 10, kStart + kStopMs);
        unsigned silent = 0;
        for (const MixedBlock& block : blocks) {
            // The resampler's filter holds back the last few frames it was given.
            if (block.stamp >= kStart + 20 && block.stamp + 10 < kStart + c.stopsDeliveringAtMs)
                silent += std::fabs(block.value - 0.25f) > 2e-3f ? 1 : 0;
        }
        EXPECT_EQ(silent, 0u);
        EXPECT_EQ(countOf(castkitLog(), "had not come when the capture ended"),
                  missingBefore + (c.stopsDeliveringAtMs < kStopMs ? 1 : 0));
    }
}

TEST(AudioMixer, AVolumeChangeIsHeardFromItsMomentWhileTheMixWaits)
{
    // The microphone hands over 500 ms at a time, so the mix lags half a
    // second; the anchor mutes it at 2.0 s and unmutes at 3.0 s. The blocks
    // of that second are silent, none before or after.
    constexpr uint64_t kStart = 400000;
    FakeAudioSource mic(1, 44100);
    mic.setDeliveryGapMs(500);
    AudioMixer mixer;
    mixer.setSources(nullptr, &mic);
    mixer.reset(kStart * kMs);
    const auto blocks = runPasses(
        mixer, kStart, kStart + 5000,
        [&](uint64_t now) {
            if (now % 500 == 0 && now > kStart)
                feed(mic, now - 500, now, [](uint64_t) { return 0.25f; });
        },
        [](uint64_t now) { return now >= kStart + 2000 && now < kStart + 3000 ? 0.0f : 1.0f; });
    ASSERT_GT(blocks.size(), 400u);
    for (const MixedBlock& block : blocks) {
        const uint64_t t = block.stamp - kStart;
        if (t < 20)
            continue;
        EXPECT_NEAR(block.value, t >= 2000 && t < 3000 ? 0.0f : 0.25f, 2e-3f) << t;
    }
}

TEST(DeviceClock, StampsFollowWhenFramesWereCapturedSmoothly)
{
    // A 48 kHz device captures packets for two minutes from t = 1 s at its
    // own clock's pace. The sound server hands them over in order, each at
    // the earliest when its case says; the reader reads them one after the
    // other, and sees what has come by then. The model's stamps lie within
    // a few ms of when each packet was captured, and change from one packet
    // to the next by 2.5 ms at most (which the sources take in over a
    // second), never by the tens of ms of the jitter.
    constexpr uint64_t kStartNs = 1000000000;
    constexpr unsigned kRate = 48000;
    constexpr double kSeconds = 120;
    struct Case {
        const char* name;
        double trueRate;       // frames per second of our clock
        uint64_t packetFrames;
        // Packet i, whose last frame was captured at capturedNs, comes then.
        std::function<uint64_t(uint64_t i, uint64_t capturedNs)> comes;
        // The reader pauses this long before reading packet i.
        std::function<uint64_t(uint64_t i)> pause;
        double worstMs;  // after the first 5 s
        unsigned restarts;
    };
    std::vector<uint64_t> jitters(20000);
    std::mt19937 random(19);
    for (uint64_t& delay : jitters)
        delay = random() % (30 * kMs);  // up to 30 ms, the same every run
    const auto jitter = [&](uint64_t i) { return jitters[i % jitters.size()]; };
    const auto none = [](uint64_t) { return uint64_t(0); };
    const Case cases[] = {
        {"delivery jitter up to 30 ms", kRate, 480, [&](uint64_t i, uint64_t at) { return at + jitter(i); }, none, 2.5,
         0},
        {"a late first burst", kRate, 480,
         [&](uint64_t i, uint64_t at) { return i < 200 ? kStartNs + 2 * kxplat::kNsPerSecond : at + jitter(i); },
         none, 3.0, 0},
        {"a reader that stalls 200 ms every half second", kRate, 480, [](uint64_t, uint64_t at) { return at; },
         [](uint64_t i) { return i % 50 == 0 ? 200 * kMs : 0; }, 1.0, 0},
        {"a card 0.2 % slow", kRate * 0.998, 480, [&](uint64_t i, uint64_t at) { return at + jitter(i); }, none, 2.5,
         0},
        {"a card 0.2 % fast", kRate * 1.002, 480, [&](uint64_t i, uint64_t at) { return at + jitter(i); }, none, 2.5,
         0},
        {"500 ms pieces", kRate, 24000, [&](uint64_t i, uint64_t at) { return at + jitter(i) / 10; }, none, 2.0, 0},
        {"500 ms pieces from a card 0.2 % fast", kRate * 1.002, 24000,
         [&](uint64_t i, uint64_t at) { return at + jitter(i) / 10; }, none, 2.5, 0},
        {"2 s pieces, one of them 80 ms late", kRate, 96000,
         [&](uint64_t i, uint64_t at) { return at + (i == 20 ? 80 * kMs : jitter(i) / 10); }, none, 3.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t packets = uint64_t(kSeconds * kRate / c.packetFrames);
        const auto capturedNs = [&](uint64_t frame) {
            return kStartNs + uint64_t(double(frame) * double(kxplat::kNsPerSecond) / c.trueRate);
        };
        std::vector<uint64_t> comesNs(packets);
        for (uint64_t i = 0; i < packets; ++i)
            comesNs[i] = std::max(i > 0 ? comesNs[i - 1] : 0, c.comes(i, capturedNs((i + 1) * c.packetFrames)));

        DeviceClock clock;
        clock.reset(kRate);
        double worstMs = 0;
        double worstStepMs = 0;
        double lastErrorMs = 0;
        uint64_t nowNs = 0;
        for (uint64_t i = 0, there = 0; i < packets; ++i) {
            nowNs = std::max(nowNs, comesNs[i]) + c.pause(i);
            while (there < packets && comesNs[there] <= nowNs)
                ++there;
            clock.packetRead(nowNs, i * c.packetFrames, (there - i) * c.packetFrames);
            const double errorMs =
                (double(clock.stampNs(i * c.packetFrames)) - double(capturedNs(i * c.packetFrames))) / 1e6;
            if (nowNs > kStartNs + 5 * kxplat::kNsPerSecond) {
                worstMs = std::max(worstMs, std::fabs(errorMs));
                worstStepMs = std::max(worstStepMs, std::fabs(errorMs - lastErrorMs));
            }
            lastErrorMs = errorMs;
        }
        EXPECT_LE(worstMs, c.worstMs);
        EXPECT_LE(worstStepMs, 2.5);
        EXPECT_NEAR(clock.framePeriodNs(), 1e9 / c.trueRate, 1e9 / c.trueRate * 1e-4);
        EXPECT_EQ(clock.restarts(), c.restarts);
    }
}

TEST(DeviceClock, ADeviceThatPausesIsLearntAgain)
{
    // Packets on time, but the device gives nothing for 1.5 s at 30 s (its
    // frames do not count on): a prompt device's frames are placed right
    // again within a few reads after it speaks again, a large-piece device's
    // once two windows told it.
    constexpr unsigned kRate = 44100;
    struct Case {
        uint64_t packetMs;
        uint64_t rightAgainMs;
    };
    for (const Case c : {Case{10, 31550}, Case{2000, 36000}}) {
        SCOPED_TRACE(c.packetMs);
        DeviceClock clock;
        clock.reset(kRate);
        uint64_t frame = 0;
        double worstAfterMs = 0;
        const uint64_t packetFrames = kRate * c.packetMs / 1000;
        for (uint64_t nowMs = 1000; nowMs < 60000; nowMs += c.packetMs) {
            if (nowMs >= 30000 && nowMs < 31500)
                continue;
            const uint64_t startFrame = frame;
            frame += packetFrames;
            clock.packetRead(nowMs * kMs, startFrame, packetFrames);
            if (nowMs > c.rightAgainMs) {
                const double errorMs = double(clock.stampNs(startFrame)) / 1e6 - double(nowMs - c.packetMs);
                worstAfterMs = std::max(worstAfterMs, std::fabs(errorMs));
            }
        }
        EXPECT_EQ(clock.restarts(), 1u);
        EXPECT_LT(worstAfterMs, 0.5);
    }
}

TEST(DeviceClock, LearnsHowLongTheDeviceTakesBetweenDeliveries)
{
    // What the mix must wait for a device: the longest gap between its
    // deliveries of the last few seconds. A stall longer than any wait is
    // not its way of delivering, nor are pieces longer than that.
    constexpr unsigned kRate = 44100;
    struct Case {
        const char* what;
        uint64_t packetMs;
        uint64_t stallAtMs;  // the device gives nothing for 10 s from here; 0: never
        uint64_t expectedGapMs;
    };
    const Case cases[] = {
        {"prompt", 10, 0, 10},
        {"20 ms pieces", 20, 0, 20},
        {"500 ms pieces", 500, 0, 500},
        {"2 s pieces", 2000, 0, 0},
        {"a prompt device that stalls for 10 s", 10, 20000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceClock clock;
        clock.reset(kRate);
        uint64_t frame = 0;
        const uint64_t packetFrames = kRate * c.packetMs / 1000;
        for (uint64_t nowMs = 1000; nowMs < 40000; nowMs += c.packetMs) {
            if (c.stallAtMs > 0 && nowMs >= c.stallAtMs && nowMs < c.stallAtMs + 10000)
                continue;
            clock.packetRead(nowMs * kMs, frame, packetFrames);
            frame += packetFrames;
        }
        EXPECT_EQ(clock.longestGapMs(), c.expectedGapMs);
    }
}
