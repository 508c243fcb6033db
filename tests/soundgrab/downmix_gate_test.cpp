#include "audiosegment.h"
#include "downmix.h"
#include "noisegatefilter.h"
#include "tonemeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct DownmixCase {
    const char* layout;
    unsigned channels;
    unsigned mask;
    std::vector<float> frame;
    float left;
    float right;
};

// A / B of the down-mix: 1 / (1 + 0.5 + 0.7071) and 1 / 1.5.
const float kA = 1.0f / (1.0f + 0.5f + 0.7071067690849304f);
const float kB = 1.0f / 1.5f;

} // namespace

TEST(Downmix, LayoutsToStereo)
{
    const std::vector<DownmixCase> cases = {
        {"mono to both sides", 1, 0, {0.25f}, 0.25f, 0.25f},
        {"stereo as it is", 2, 0x3, {0.1f, -0.2f}, 0.1f, -0.2f},
        {"2.1 drops LFE", 3, 0xB, {0.1f, 0.2f, 0.9f}, 0.1f, 0.2f},
        {"3.1 drops centre and LFE", 4, 0xF, {0.1f, 0.2f, 0.9f, 0.9f}, 0.1f, 0.2f},
        {"basic surround", 4, 0x107, {0.1f, 0.2f, 0.9f, 0.9f}, 0.1f, 0.2f},
        {"quad", 4, 0x33, {0.6f, 0.3f, 0.4f, 0.2f}, (0.6f + 0.2f) * kB, (0.3f + 0.1f) * kB},
        {"4.1 back pair after LFE", 5, 0x3B, {0.6f, 0.3f, 0.9f, 0.4f, 0.2f}, (0.6f + 0.2f) * kB, (0.3f + 0.1f) * kB},
        {"5.1 full scale gives 1.0", 6, 0x3F, {1, 1, 1, 1, 1, 1}, 1.0f, 1.0f},
        {"5.1 surround pair", 6, 0x60F, {0.2f, 0.0f, 0.4f, 0.9f, 0.5f, -0.5f},
         (0.2f + 0.5f * 0.4f + 0.7071067690849304f * 0.5f) * kA, (0.5f * 0.4f - 0.7071067690849304f * 0.5f) * kA},
        {"7.1 drops FLC/FRC", 8, 0xFF, {0.2f, 0.1f, 0.0f, 0.9f, 0.4f, 0.3f, 0.9f, 0.9f},
         (0.2f + 0.7071067690849304f * 0.4f) * kA, (0.1f + 0.7071067690849304f * 0.3f) * kA},
        {"7.1 surround averages back and side", 8, 0x63F, {0.0f, 0.0f, 0.0f, 0.9f, 0.4f, 0.2f, 0.2f, 0.6f},
         0.7071067690849304f * 0.3f * kA, 0.7071067690849304f * 0.4f * kA},
        {"7 channels: no down-mix, silence", 7, 0, {1, 1, 1, 1, 1, 1, 1}, 0.0f, 0.0f},
    };
    for (const DownmixCase& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(c.frame.size(), c.channels);
        // Two frames, so the per-frame stride is checked too.
        std::vector<float> in = c.frame;
        in.insert(in.end(), c.frame.begin(), c.frame.end());
        std::vector<float> out(4, 99.0f);
        downmixToStereo(in.data(), 2, c.channels, speakers::downmixMask(c.channels, c.mask), out.data());
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_NEAR(out[2 * frame], c.left, 1e-6f);
            EXPECT_NEAR(out[2 * frame + 1], c.right, 1e-6f);
        }
    }
}

TEST(Downmix, UnknownMasksFallBackByChannelCount)
{
    EXPECT_EQ(speakers::downmixMask(3, 0x7), 0xBu);
    EXPECT_EQ(speakers::downmixMask(4, 0), 0x33u);
    EXPECT_EQ(speakers::downmixMask(5, 0x1F), 0x3Bu);
    EXPECT_EQ(speakers::downmixMask(6, 0), 0x3Fu);
    EXPECT_EQ(speakers::downmixMask(8, 0), 0xFFu);
    EXPECT_EQ(speakers::downmixMask(7, 0), 0u);
    EXPECT_EQ(speakers::downmixMask(10, 0), 0u);
    EXPECT_EQ(speakers::downmixMask(6, 0x60F), 0x60Fu);
}

namespace {

// Runs the gate over constant frames and answers the attenuation after each.
std::vector<float> gateTrace(NoiseGateFilter& gate, float level, unsigned frames)
{
    std::vector<float> trace;
    for (unsigned i = 0; i < frames; ++i) {
        float frame[2] = {level, level};
        gate.processSamples(frame, 2);
        trace.push_back(gate.attenuation());
    }
    return trace;
}

} // namespace

TEST(NoiseGate, Thresholds)
{
    NoiseGateFilter gate;
    EXPECT_NEAR(gate.openThreshold(), std::pow(10.0f, -1.3f), 1e-7f);
    EXPECT_NEAR(gate.closeThreshold(), std::pow(10.0f, -1.6f), 1e-7f);
    gate.SetThreshold(70);
    EXPECT_NEAR(gate.openThreshold(), std::pow(10.0f, -3.5f), 1e-9f);
    EXPECT_NEAR(gate.closeThreshold(), std::pow(10.0f, -3.8f), 1e-9f);
    gate.SetThreshold(0);
    EXPECT_FLOAT_EQ(gate.openThreshold(), 1.0f);
    EXPECT_NEAR(gate.closeThreshold(), 0.501f, 1e-3f);
}

TEST(NoiseGate, AttackHoldAndRelease)
{
    NoiseGateFilter gate;
    gate.SetThreshold(70);
    const float speech = std::pow(10.0f, -1.0f);  // -20 dB

    // The first frame opens and at once closes the gate (the level left by
    // the previous frame is still 0); from the second frame on it ramps.
    const std::vector<float> attack = gateTrace(gate, speech, 1200);
    EXPECT_EQ(attack[0], 0.0f);
    EXPECT_LT(attack[1102], 1.0f);
    EXPECT_EQ(attack[1103], 1.0f);  // the 1104th frame, about 25 ms

    // Speech just above the open level, then silence: the level decays under
    // the close level in about 600 frames ((open - close) / 588 per frame),
    // the gate holds 0.2 s at 1.0, then falls to 0 within 0.15 s.
    NoiseGateFilter quiet;
    quiet.SetThreshold(70);
    EXPECT_EQ(gateTrace(quiet, quiet.openThreshold() * 1.01f, 2000).back(), 1.0f);
    const std::vector<float> silence = gateTrace(quiet, 0.0f, 44100);
    size_t firstBelowOne = 0;
    while (firstBelowOne < silence.size() && silence[firstBelowOne] == 1.0f)
        ++firstBelowOne;
    size_t firstZero = firstBelowOne;
    while (firstZero < silence.size() && silence[firstZero] > 0.0f)
        ++firstZero;
    const double holdSeconds = firstBelowOne / 44100.0;
    EXPECT_GT(holdSeconds, 0.2);
    EXPECT_LT(holdSeconds, 0.2 + 610 / 44100.0);  // level decay + hold
    EXPECT_NEAR((firstZero - firstBelowOne) / 44100.0, 0.15, 0.001);
}

TEST(NoiseGate, SegmentsOddCountsCancellingChannelsAndTheTopSetting)
{
    // State carries across segments: the ramp continues where it was.
    NoiseGateFilter gate;
    gate.SetThreshold(70);
    AudioSegment segment;
    segment.samples.assign(882, 0.1f);
    gate.Process(&segment);
    const float afterFirst = gate.attenuation();
    EXPECT_GT(afterFirst, 0.0f);
    segment.samples.assign(882, 0.1f);
    gate.Process(&segment);
    EXPECT_GT(gate.attenuation(), afterFirst);
    EXPECT_NEAR(segment.samples[0], 0.1f * (afterFirst + 1.0f / (0.025f * 44100)), 1e-6f);

    // An odd count passes unchanged.
    AudioSegment odd;
    odd.samples.assign(881, 0.3f);
    gate.Process(&odd);
    EXPECT_EQ(odd.samples, std::vector<float>(881, 0.3f));

    // L = -R is silence: the gate never opens.
    NoiseGateFilter cancelling;
    cancelling.SetThreshold(96);
    AudioSegment opposite;
    for (int i = 0; i < 441; ++i) {
        opposite.samples.push_back(0.5f);
        opposite.samples.push_back(-0.5f);
    }
    cancelling.Process(&opposite);
    EXPECT_FALSE(cancelling.isOpen());
    EXPECT_EQ(opposite.samples[880], 0.0f);

    // Value 0 (noise setting 96): open level 1.0, full-scale sound stays out.
    NoiseGateFilter top;
    top.SetThreshold(0);
    const std::vector<float> trace = gateTrace(top, 1.0f, 4410);
    EXPECT_EQ(trace.back(), 0.0f);
    EXPECT_FALSE(top.isOpen());
}

TEST(NoiseGate, SteadyTonesAboveTheOpenLevelPassAndOnesBelowItAreSilenced)
{
    // A 600 Hz tone in 10 ms segments for a second; its level in the last
    // quarter second, against the gate's open level (-value dB). A tone
    // between the close and the open level never opens the gate.
    struct Case {
        double toneDb;
        int gateValue;
        bool passes;
    };
    const Case cases[] = {
        {-20, 70, true},  {-6, 96, true},    {-20, 26, true},  {-25, 26, true},   {-30, 26, false},
        {-40, 26, false}, {-35, 40, true},   {-45, 40, false}, {-60, 70, true},   {-75, 70, false},
        {-6, 0, false},   {-0.5, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toneDb << " dB against gate " << c.gateValue);
        NoiseGateFilter gate;
        gate.SetThreshold(c.gateValue);
        const double amplitude = std::pow(10.0, c.toneDb / 20.0);
        std::vector<float> left;
        uint64_t frame = 0;
        for (int block = 0; block < 100; ++block) {
            AudioSegment segment;
            for (int i = 0; i < 441; ++i, ++frame) {
                const auto value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 600.0 * frame / 44100.0));
                segment.samples.push_back(value);
                segment.samples.push_back(value);
            }
            gate.Process(&segment);
            if (block >= 75) {
                for (size_t i = 0; i < segment.samples.size(); i += 2)
                    left.push_back(segment.samples[i]);
            }
        }
        const double level = soundgrabtest::toneAmplitude(left, 44100, 600);
        if (c.passes)
            EXPECT_NEAR(level, amplitude, amplitude * 0.02);
        else
            EXPECT_LT(level, 1e-6);
    }
}
