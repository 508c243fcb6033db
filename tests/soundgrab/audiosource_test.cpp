#include "arrivalclock.h"
#include "audiomixer.h"
#include "fakeaudiosource.h"
#include "noisegatefilter.h"
#include "segmentqueue.h"
#include "soundgrabtuning.h"
#include "stampqueue.h"
#include "timeunits.h"
#include "tonemeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using soundgrabtest::FakeAudioSource;
using soundgrabtest::sinePiece;

namespace {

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

} // namespace

TEST(AudioSource, ResampledSoundKeepsItsTrueLength)
{
    // 48 kHz and 22.05 kHz (not a multiple of 100 Hz): every block becomes an
    // exact 882-float segment, 10 ms apart, with no sample inserted or lost.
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
            const uint64_t stamp = 100000 + frameIndex * 1000 / c.rate;
            source.queue(sinePiece(c.framesPerPiece, 1, c.rate, 1000.0, 0.5, frameIndex), stamp);
            ASSERT_TRUE(source.PullAudio(1.0f, true));
            const std::vector<float> taken = drain(source, &stamps);
            out.insert(out.end(), taken.begin(), taken.end());
        }
        ASSERT_FALSE(stamps.empty());
        for (size_t i = 1; i < stamps.size(); ++i)
            ASSERT_EQ(stamps[i] - stamps[i - 1], 10u) << "segment " << i;

        // Everything that went in comes out, but for the FIFO's last partial
        // block and the resampler's delay.
        const double expectedFrames = static_cast<double>(frameIndex) * 44100.0 / c.rate;
        const double gotFrames = out.size() / 2.0;
        EXPECT_LE(gotFrames, expectedFrames);
        EXPECT_GT(gotFrames, expectedFrames - 441 - 256);

        const std::vector<float> left = soundgrabtest::channelOf(out, 0);
        EXPECT_LT(largestSineBreak(left, 44100, 1000, 441), 0.01);
        EXPECT_EQ(left, soundgrabtest::channelOf(out, 1));
    }
}

TEST(AudioSource, StampSmoothingAndBurst)
{
    FakeAudioSource source(2, 44100);
    // Jitter within the threshold is smoothed away; a jump beyond 70 ms is followed.
    const uint64_t measured[] = {1000, 1013, 1018, 1031, 1200, 1209};
    for (uint64_t stamp : measured)
        source.queueConstant(441, 0.1f, stamp);
    while (source.PullAudio(1.0f, true)) {
    }
    std::vector<uint64_t> stamps;
    drain(source, &stamps);
    EXPECT_EQ(stamps, (std::vector<uint64_t>{1000, 1010, 1020, 1030, 1200, 1210}));

    // Without burst a block whose smoothed stamp is not past the last stored
    // one is dropped (here after a jump back).
    FakeAudioSource steady(2, 44100);
    for (uint64_t stamp : {2000u, 2010u, 1800u, 1810u})
        steady.queueConstant(441, 0.1f, stamp);
    while (steady.PullAudio(1.0f, false)) {
    }
    stamps.clear();
    drain(steady, &stamps);
    EXPECT_EQ(stamps, (std::vector<uint64_t>{2000, 2010}));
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
        {"older segments deleted, next one taken", {100, 110, 120}, 115, true, 0},
        {"11 ms late still belongs to the block", {111}, 100, true, 0},
        {"12 ms late with nothing older: silence", {112}, 100, false, 1},
        {"empty queue: silence", {}, 100, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioSource source(2, 44100);
        for (uint64_t stamp : c.segments)
            source.queueConstant(441, 0.25f, stamp);
        while (source.PullAudio(1.0f, true)) {
        }
        float* block = nullptr;
        EXPECT_EQ(source.TakeBlock(&block, c.wanted), c.taken);
        ASSERT_NE(block, nullptr);
        const float expected = c.taken ? 0.25f : 0.0f;
        for (int i = 0; i < 882; ++i)
            ASSERT_EQ(block[i], expected) << i;
        EXPECT_EQ(source.segmentCount(), c.left);
    }
}

TEST(AudioSource, AlignStampsPullsLateSegmentsBack)
{
    FakeAudioSource source(2, 44100);
    for (uint64_t stamp : {100u, 200u, 300u})
        source.queueConstant(441, 0.1f, stamp);
    while (source.PullAudio(1.0f, true)) {
    }
    source.AlignStamps(205);
    std::vector<uint64_t> stamps;
    drain(source, &stamps);
    // The newest gets 205, the one before it is pulled back to 195 so that
    // it ends where the newest starts; the oldest lies before that already.
    EXPECT_EQ(stamps, (std::vector<uint64_t>{100, 195, 205}));
    EXPECT_EQ(source.resyncThresholdMs(), 70u);

    FakeAudioSource late(2, 44100);
    for (uint64_t stamp : {100u, 200u, 300u})
        late.queueConstant(441, 0.1f, stamp);
    while (late.PullAudio(1.0f, true)) {
    }
    late.AlignStamps(100);
    EXPECT_EQ(late.resyncThresholdMs(), 110u);  // 200 -> 90
}

TEST(AudioSource, GainFiltersAndTheQueueBound)
{
    // The gain of the latest pull and the filters in place work on a segment
    // as it is taken, however long it waited: a mute is heard at once.
    FakeAudioSource source(2, 44100);
    NoiseGateFilter gate;
    gate.SetThreshold(0);  // never opens
    source.AddFilter(&gate);
    for (uint64_t stamp : {1000u, 1010u, 1020u})
        source.queueConstant(441, 0.2f, stamp);
    while (source.PullAudio(2.0f, true)) {
    }
    float* block = nullptr;
    source.TakeBlock(&block, 1000);
    EXPECT_EQ(block[0], 0.0f);
    source.RemoveFilter(&gate);
    source.TakeBlock(&block, 1010);
    EXPECT_FLOAT_EQ(block[0], 0.4f);
    EXPECT_FALSE(source.PullAudio(0.0f, true));  // nothing more to read, the volume is taken
    source.TakeBlock(&block, 1020);
    EXPECT_EQ(block[0], 0.0f);

    // Nobody takes: beyond one second the oldest segments go.
    FakeAudioSource unread(2, 44100);
    for (unsigned i = 0; i < 250; ++i)
        unread.queueConstant(441, 0.1f, 5000 + 10 * i);
    while (unread.PullAudio(1.0f, true)) {
    }
    EXPECT_EQ(unread.segmentCount(), 100u);
    uint64_t oldest = 0;
    ASSERT_TRUE(unread.GetOldestStamp(oldest));
    EXPECT_EQ(oldest, 5000u + 10 * 150);
    EXPECT_EQ(unread.GetBufferedSpan(), 990u);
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

namespace {

// Feeds a clock and a microphone 10 ms pieces of constant values and runs
// the mixer as the audio thread does, collecting every mixed block.
struct MixRun {
    std::vector<uint64_t> stamps;
    std::vector<float> firstSamples;
    unsigned readyWithoutBlock = 0;
};

MixRun runMixer(AudioMixer& mixer, float desktopGain, float micGain, int passes)
{
    MixRun run;
    for (int pass = 0; pass < passes; ++pass) {
        if (!mixer.isBlockReady(desktopGain, micGain))
            continue;
        float* mixed = nullptr;
        uint64_t stamp = 0;
        if (!mixer.mixNextBlock(mixed, stamp)) {
            ++run.readyWithoutBlock;
            continue;
        }
        run.stamps.push_back(stamp);
        run.firstSamples.push_back(mixed[0]);
        for (int i = 1; i < 882; ++i)
            EXPECT_EQ(mixed[i], mixed[0]);
    }
    return run;
}

} // namespace

TEST(AudioMixer, MixesBlocksOfTheSameStampWithGainsAndClamping)
{
    FakeAudioSource clock(2, 44100);
    FakeAudioSource mic(1, 44100);
    for (int i = 0; i < 30; ++i) {
        clock.queueConstant(441, 0.5f, 10000 + 10 * i);
        mic.queueConstant(441, 0.01f * i, 10000 + 10 * i);
    }
    AudioMixer mixer;
    mixer.setSources(&clock, &mic);
    mixer.reset();
    const MixRun run = runMixer(mixer, 1.0f, 1.0f, 200);
    ASSERT_GE(run.stamps.size(), 20u);
    EXPECT_EQ(run.readyWithoutBlock, 0u);
    for (size_t i = 0; i < run.stamps.size(); ++i) {
        EXPECT_EQ(run.stamps[i], 10000 + 10 * i);
        EXPECT_NEAR(run.firstSamples[i], 0.5f + 0.01f * i, 1e-6f) << i;
    }

    // Gains apply per source; the sum is clamped to 1.0.
    FakeAudioSource loud(2, 44100);
    FakeAudioSource voice(2, 44100);
    for (int i = 0; i < 12; ++i) {
        loud.queueConstant(441, 0.3f, 500 + 10 * i);
        voice.queueConstant(441, 0.2f, 500 + 10 * i);
    }
    AudioMixer clamped;
    clamped.setSources(&loud, &voice);
    const MixRun doubled = runMixer(clamped, 2.0f, 0.0f, 100);
    ASSERT_FALSE(doubled.firstSamples.empty());
    EXPECT_FLOAT_EQ(doubled.firstSamples[0], 0.6f);

    FakeAudioSource loud2(2, 44100);
    FakeAudioSource voice2(2, 44100);
    for (int i = 0; i < 12; ++i) {
        loud2.queueConstant(441, -0.8f, 500 + 10 * i);
        voice2.queueConstant(441, -0.7f, 500 + 10 * i);
    }
    AudioMixer clipping;
    clipping.setSources(&loud2, &voice2);
    const MixRun clipped = runMixer(clipping, 1.0f, 1.0f, 100);
    ASSERT_FALSE(clipped.firstSamples.empty());
    EXPECT_EQ(clipped.firstSamples[0], -1.0f);
}

TEST(AudioMixer, WaitsForEnoughSoundAndNeverTakesFromAnEmptyStampQueue)
{
    // Less than 60 ms buffered: nothing is ready yet.
    FakeAudioSource clock(2, 44100);
    for (int i = 0; i < 5; ++i)
        clock.queueConstant(441, 0.1f, 1000 + 10 * i);
    AudioMixer mixer;
    mixer.setSources(&clock, nullptr);
    EXPECT_FALSE(mixer.isBlockReady(1.0f, 1.0f));
    clock.queueConstant(441, 0.1f, 1050);
    clock.queueConstant(441, 0.1f, 1060);
    EXPECT_TRUE(mixer.isBlockReady(1.0f, 1.0f));

    // The clock's stamps jump back past the next block stamp: nothing can be
    // queued until its newest stamp passes it again, and "ready" is never
    // answered with an empty stamp queue meanwhile.
    FakeAudioSource jumpy(2, 44100);
    for (int i = 0; i < 15; ++i)
        jumpy.queueConstant(441, 0.1f, 5000 + 10 * i);
    for (int i = 0; i < 15; ++i)
        jumpy.queueConstant(441, 0.2f, 4800 + 10 * i);
    AudioMixer guarded;
    guarded.setSources(&jumpy, nullptr);
    const MixRun run = runMixer(guarded, 1.0f, 1.0f, 300);
    EXPECT_EQ(run.readyWithoutBlock, 0u);
    ASSERT_FALSE(run.stamps.empty());
    for (size_t i = 1; i < run.stamps.size(); ++i)
        EXPECT_GT(run.stamps[i], run.stamps[i - 1]);
}

TEST(AudioMixer, AMicrophoneWithoutClockStaysBounded)
{
    FakeAudioSource clock(2, 44100);  // gives nothing
    FakeAudioSource mic(1, 44100);
    for (int i = 0; i < 400; ++i)
        mic.queueConstant(441, 0.1f, 1000 + 10 * i);
    AudioMixer mixer;
    mixer.setSources(&clock, &mic);
    EXPECT_FALSE(mixer.isBlockReady(1.0f, 1.0f));
    EXPECT_EQ(mic.piecesLeft(), 0u);
    EXPECT_LE(mic.segmentCount(), 100u);
    uint64_t newest = 0;
    ASSERT_TRUE(mic.GetNewestStamp(newest));
    EXPECT_EQ(newest, 1000u + 10 * 399);
}

TEST(AudioMixer, ALostClockDeviceHandsTheClockToTheFallbackAndTakesItBack)
{
    FakeAudioSource clock(2, 44100);
    FakeAudioSource fallback(2, 44100);
    FakeAudioSource mic(1, 44100);
    const auto feed = [](FakeAudioSource& source, float value, uint64_t from, uint64_t to) {
        for (uint64_t stamp = from; stamp < to; stamp += 10)
            source.queueConstant(441, value, stamp);
    };
    AudioMixer mixer;
    mixer.setSources(&clock, &mic, &fallback);
    mixer.reset();
    MixRun all;
    const auto run = [&] {
        const MixRun part = runMixer(mixer, 1.0f, 1.0f, 200);
        EXPECT_EQ(part.readyWithoutBlock, 0u);
        all.stamps.insert(all.stamps.end(), part.stamps.begin(), part.stamps.end());
        all.firstSamples.insert(all.firstSamples.end(), part.firstSamples.begin(), part.firstSamples.end());
        return part.stamps.size();
    };

    // The device (0.5) and the microphone (0.1) until 1300, when the device
    // goes away for 300 ms: its stand-in (silence) clocks the microphone on.
    feed(clock, 0.5f, 1000, 1300);
    feed(mic, 0.1f, 1000, 1300);
    EXPECT_GT(run(), 10u);
    EXPECT_FALSE(mixer.onFallbackClock());
    clock.setLost(true);
    feed(fallback, 0.0f, 1240, 1600);
    feed(mic, 0.1f, 1300, 1600);
    EXPECT_GT(run(), 20u);
    EXPECT_TRUE(mixer.onFallbackClock());

    // Back again, off the stand-in's 10 ms grid as a real device would be:
    // the device clocks once more, on the same time line.
    clock.setLost(false);
    feed(clock, 0.5f, 1605, 1905);
    feed(mic, 0.1f, 1600, 1900);
    EXPECT_GT(run(), 20u);
    EXPECT_FALSE(mixer.onFallbackClock());

    ASSERT_GT(all.stamps.size(), 60u);
    EXPECT_EQ(all.stamps.front(), 1000u);
    for (size_t i = 0; i < all.stamps.size(); ++i) {
        const uint64_t stamp = all.stamps[i];
        if (i > 0) {
            ASSERT_EQ(stamp, all.stamps[i - 1] + 10) << i;
        }
        const bool deviceSound = stamp < 1300 || stamp >= 1600;
        EXPECT_NEAR(all.firstSamples[i], (deviceSound ? 0.5f : 0.0f) + 0.1f, 1e-6f) << stamp;
    }
    EXPECT_GE(all.stamps.back(), 1800u);
}

TEST(AudioMixer, TheStandInClocksUntilTheDeviceGivesItsFirstSound)
{
    // The device's first sound comes 300 ms into the capture: stamped then
    // (a source that starts late), or stamped from the start and handed over
    // all at once (a sound server that renders in large steps).
    struct Case {
        const char* name;
        uint64_t firstDeviceStamp;
    };
    for (const Case& c : {Case{"late", 1300}, Case{"back-dated", 1000}}) {
        SCOPED_TRACE(c.name);
        FakeAudioSource clock(2, 44100);
        FakeAudioSource fallback(2, 44100);
        AudioMixer mixer;
        mixer.setSources(&clock, nullptr, &fallback);
        for (uint64_t stamp = 1000; stamp < 1300; stamp += 10)
            fallback.queueConstant(441, 0.0f, stamp);
        const MixRun before = runMixer(mixer, 1.0f, 1.0f, 200);
        EXPECT_TRUE(mixer.onFallbackClock());
        for (uint64_t stamp = c.firstDeviceStamp; stamp < 1700; stamp += 10)
            clock.queueConstant(441, 0.5f, stamp);
        const MixRun after = runMixer(mixer, 1.0f, 1.0f, 200);
        EXPECT_FALSE(mixer.onFallbackClock());

        // From the capture's start, one block after the other, and the
        // device's sound in every block after the switch that it covers
        // (a segment up to the take tolerance late still belongs to one).
        std::vector<uint64_t> stamps = before.stamps;
        stamps.insert(stamps.end(), after.stamps.begin(), after.stamps.end());
        ASSERT_FALSE(before.stamps.empty());
        ASSERT_GT(after.stamps.size(), 20u);
        EXPECT_EQ(stamps.front(), 1000u);
        for (size_t i = 1; i < stamps.size(); ++i)
            ASSERT_EQ(stamps[i], stamps[i - 1] + 10) << i;
        for (float sample : before.firstSamples)
            EXPECT_EQ(sample, 0.0f);
        for (size_t i = 0; i < after.firstSamples.size(); ++i)
            EXPECT_EQ(after.firstSamples[i],
                      after.stamps[i] + soundgrab::tuning::kTakeToleranceMs >= c.firstDeviceStamp ? 0.5f : 0.0f)
                << after.stamps[i];
    }
}

TEST(AudioMixer, AMicrophoneThatComesLateIsMixedLaterNotDropped)
{
    // Ten milliseconds of clock sound (0.5) come every 10 ms of the test's
    // time; the microphone (0.1) hands its sound over as the case says. Its
    // stamps are right: they say when the sound was captured, however late
    // it comes.
    using soundgrab::tuning::kMicQueueCapacity;
    using soundgrab::tuning::kSourceDelayMarginMs;
    struct Case {
        const char* what;
        // The microphone's pieces that arrive at `now`: stamps [from, to).
        std::function<std::pair<uint64_t, uint64_t>(uint64_t now)> arriving;
        uint64_t settledMs;        // after this, every block holds the microphone
        uint64_t finalDelayMinMs;  // the delay at the end lies in this range
        uint64_t finalDelayMaxMs;
    };
    constexpr uint64_t kStart = 100000;
    constexpr uint64_t kEnd = kStart + 30000;
    const std::vector<Case> cases = {
        {"on time", [](uint64_t now) { return std::make_pair(now, now + 10); }, 0, 0, 0},
        {"400 ms late", [](uint64_t now) { return std::make_pair(now - 400, now - 390); }, 600, 400, 600},
        // A virtual source that posts two seconds at a time.
        {"in bursts of 2 s",
         [](uint64_t now) {
             return (now - kStart) % 2000 == 0 ? std::make_pair(now - 2000, now) : std::make_pair(now, now);
         },
         2300, 2000, 2000 + 2 * kSourceDelayMarginMs},
        // On time but for one hiccup of 300 ms, whose sound then comes at once.
        {"late once",
         [](uint64_t now) {
             if (now >= kStart + 3000 && now < kStart + 3300)
                 return std::make_pair(now, now);
             if (now == kStart + 3300)
                 return std::make_pair(kStart + 3000, now + 10);
             return std::make_pair(now, now + 10);
         },
         3800, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioSource clock(2, 44100);
        FakeAudioSource mic(1, 44100, 0, kMicQueueCapacity);
        AudioMixer mixer;
        mixer.setSources(&clock, &mic);
        MixRun all;
        for (uint64_t now = kStart; now < kEnd; now += 10) {
            clock.queueConstant(441, 0.5f, now);
            const auto [from, to] = c.arriving(now);
            for (uint64_t stamp = from; stamp < to; stamp += 10)
                mic.queueConstant(441, 0.1f, stamp);
            const MixRun part = runMixer(mixer, 1.0f, 1.0f, 4);
            all.stamps.insert(all.stamps.end(), part.stamps.begin(), part.stamps.end());
            all.firstSamples.insert(all.firstSamples.end(), part.firstSamples.begin(), part.firstSamples.end());
        }
        ASSERT_GT(all.stamps.size(), 2900u);
        unsigned holes = 0;
        for (size_t i = 0; i < all.stamps.size(); ++i) {
            if (i > 0) {
                ASSERT_EQ(all.stamps[i], all.stamps[i - 1] + 10) << i;
            }
            if (all.stamps[i] >= kStart + c.settledMs && std::fabs(all.firstSamples[i] - 0.6f) > 1e-6f)
                ++holes;
        }
        EXPECT_EQ(holes, 0u);
        EXPECT_GE(mixer.micDelayMs(), c.finalDelayMinMs);
        EXPECT_LE(mixer.micDelayMs(), c.finalDelayMaxMs);
    }
}

TEST(ArrivalClock, StampsFollowWhenFramesWereCapturedNotWhenTheyCame)
{
    // A device of 48 kHz (or slower: its own clock) captures 10 ms packets
    // for a minute from t = 1 s. The sound server hands them over in order,
    // each at the earliest when its case says; the reader reads them one
    // after the other, and sees what has come by then.
    constexpr uint64_t kStartNs = 1000000000;
    constexpr unsigned kRate = 48000;
    constexpr uint64_t kPacket = 480;
    constexpr uint64_t kPackets = 6000;
    constexpr uint64_t kMs = kxplat::kNsPerMs;
    struct Case {
        const char* name;
        double trueRate;  // frames per second of the system's clock
        // Packet i, whose last frame was captured at capturedNs, comes then.
        std::function<uint64_t(uint64_t i, uint64_t capturedNs)> comes;
        // The reader pauses this long before reading packet i.
        std::function<uint64_t(uint64_t i)> pause;
        double earlyMs;  // what the stamps may be ahead of the capture
        double lateMs;   // and behind it
    };
    // Up to 30 ms, the same every run.
    std::vector<uint64_t> jitters(kPackets);
    std::mt19937 random(19);
    for (uint64_t& delay : jitters)
        delay = random() % (30 * kMs);
    const auto jitter = [&](uint64_t i) { return jitters[i]; };
    const auto none = [](uint64_t) { return uint64_t(0); };
    const Case cases[] = {
        {"delivery jitter up to 30 ms", kRate, [&](uint64_t i, uint64_t at) { return at + jitter(i); }, none, 0,
         2.0},
        // Its first two seconds come at once, two seconds late.
        {"a late first burst", kRate,
         [&](uint64_t i, uint64_t at) { return i < 200 ? kStartNs + 2 * kxplat::kNsPerSecond : at + jitter(i); },
         none, 0, 2.0},
        {"a reader that stalls 200 ms every half second", kRate, [](uint64_t, uint64_t at) { return at; },
         [=](uint64_t i) { return i % 50 == 0 ? 200 * kMs : 0; }, 0, 2.0},
        // 100 ppm slower than the system's clock: ahead by the drift of up
        // to two windows before the time line moves on.
        {"a slow sound card", kRate * (1.0 - 100e-6), [&](uint64_t i, uint64_t at) { return at + jitter(i); },
         none, 2.0 * soundgrab::tuning::kArrivalWindowMs * 100e-6 + 0.01, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto capturedNs = [&](uint64_t frame) {
            return kStartNs + uint64_t(double(frame) * double(kxplat::kNsPerSecond) / c.trueRate);
        };
        std::vector<uint64_t> comesNs(kPackets);
        for (uint64_t i = 0; i < kPackets; ++i)
            comesNs[i] = std::max(i > 0 ? comesNs[i - 1] : 0, c.comes(i, capturedNs((i + 1) * kPacket)));

        ArrivalClock clock(uint64_t(soundgrab::tuning::kArrivalWindowMs) * kMs);
        clock.reset(kRate);
        double worstEarlyMs = 0;
        double worstLateMs = 0;
        uint64_t nowNs = 0;
        for (uint64_t i = 0, there = 0; i < kPackets; ++i) {
            nowNs = std::max(nowNs, comesNs[i]) + c.pause(i);
            while (there < kPackets && comesNs[there] <= nowNs)
                ++there;
            clock.packetRead(nowNs, i * kPacket, (there - i) * kPacket);
            const double errorMs = (double(clock.stampNs(i * kPacket)) - double(capturedNs(i * kPacket))) / 1e6;
            // The first packets only know their own delay; within a second
            // some have come without much.
            if (i >= 100)
                worstLateMs = std::max(worstLateMs, errorMs);
            worstEarlyMs = std::max(worstEarlyMs, -errorMs);
        }
        EXPECT_LE(worstEarlyMs, c.earlyMs);
        EXPECT_LE(worstLateMs, c.lateMs);
    }
}
