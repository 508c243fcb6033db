// The send queue's drop policy, as scenarios: a script of pushes and pops,
// and what must remain queued.

#include "packetqueue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kLimitMs = 2000;

// Script words: A<ms> audio, K<ms> key frame, P<ms> other video frame,
// C video header, x pop the oldest.
// Queue description: the same words for what is queued, oldest first.
struct Scenario {
    const char* name;
    const char* script;
    const char* expectedQueue;
    uint32_t expectedDropped;
    bool expectedWaitingForKey;
    bool expectedCongested;
};

std::string describe(const PacketQueue& queue)
{
    std::string out;
    for (size_t i = 0; i < queue.size(); ++i) {
        const MediaPacket& p = queue.at(i);
        if (!out.empty())
            out += ' ';
        switch (p.kind) {
        case PacketKind::Audio: out += 'A' + std::to_string(p.dtsMs); break;
        case PacketKind::Video: out += (p.key ? 'K' : 'P') + std::to_string(p.dtsMs); break;
        case PacketKind::VideoConfig: out += 'C'; break;
        case PacketKind::AudioConfig: out += 'S'; break;
        }
    }
    return out;
}

void run(PacketQueue& queue, const std::string& script)
{
    std::istringstream words(script);
    std::string word;
    const uint8_t payload[8] = {0, 0, 0, 4, 0x65, 1, 2, 3};
    MediaPacket popped;
    while (words >> word) {
        if (word == "x") {
            queue.pop(popped);
            continue;
        }
        PacketView view;
        view.data = payload;
        view.size = sizeof payload;
        view.dtsMs = word.size() > 1 ? std::stoll(word.substr(1)) : 0;
        view.ptsMs = view.dtsMs;
        switch (word[0]) {
        case 'A': view.kind = PacketKind::Audio; break;
        case 'K': view.kind = PacketKind::Video; view.key = true; break;
        case 'P': view.kind = PacketKind::Video; break;
        case 'C': view.kind = PacketKind::VideoConfig; break;
        default: FAIL() << "bad script word " << word;
        }
        queue.push(view);
    }
}

class PacketQueueTest : public testing::TestWithParam<Scenario> {};

TEST_P(PacketQueueTest, Policy)
{
    const Scenario& s = GetParam();
    PacketQueue queue(64, kLimitMs);
    run(queue, s.script);
    EXPECT_EQ(describe(queue), s.expectedQueue);
    EXPECT_EQ(queue.droppedVideoFrames(), s.expectedDropped);
    EXPECT_EQ(queue.waitingForKeyFrame(), s.expectedWaitingForKey);
    EXPECT_EQ(queue.congested(), s.expectedCongested);
}

const Scenario kScenarios[] = {
    {"StartsAtKeyFrame", "A0 P0 P33 K66 P99", "A0 K66 P99", 2, false, false},
    {"UnderLimitKeepsAll", "C K0 A10 P33 A33 P66 A1990", "C K0 A10 P33 A33 P66 A1990", 0, false, false},
    // Over the limit: every queued non-key frame goes, audio, key frames and
    // headers stay, and video waits for the next key frame.
    {"OverLimitDropsNonKeyVideo", "C K0 A0 P33 P66 A1000 P1033 A2001", "C K0 A0 A1000 A2001", 3, true, true},
    {"DropsUntilNextKeyFrame", "K0 A0 P33 A2001 P2033 P2066 K2100 P2133", "K0 A0 A2001 K2100", 4, true, true},
    // The frames after a kept key frame only need that key frame.
    {"KeyFrameLastKeepsFollowers", "K0 P33 K1000 A0 A2001", "K0 K1000 A0 A2001", 1, false, true},
    // Video seconds behind the sound (the encoder's delay on a busy
    // machine) is no congestion: each stream's own span counts.
    {"VideoBehindTheSoundIsNoCongestion", "K0 A3000 P33 A3033 P66", "K0 A3000 P33 A3033 P66", 0, false, false},
    // Draining: the warning stays on until the span is below half the limit.
    {"CongestionHysteresis", "A0 A500 A1000 A1500 A2001 x x", "A1000 A1500 A2001", 0, true, true},
    {"CongestionClears", "A0 A500 A1000 A1500 A2001 x x x", "A1500 A2001", 0, true, false},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, PacketQueueTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& param) { return std::string(param.param.name); });

TEST(PacketQueue, FullRingRefusesRatherThanLosingAudio)
{
    PacketQueue queue(4, 100000);
    run(queue, "K0 A1 A2 A3");
    PacketView audio;
    const uint8_t byte = 0;
    audio.kind = PacketKind::Audio;
    audio.data = &byte;
    audio.size = 1;
    audio.dtsMs = 4;
    EXPECT_FALSE(queue.push(audio));
    EXPECT_EQ(describe(queue), "K0 A1 A2 A3");
    EXPECT_EQ(queue.refusedPackets(), 1u);
}

// A live whose link keeps up empties the queue after every packet: the
// memory the slots hold stays that of a few packets, however long it runs.
TEST(PacketQueue, MemoryStaysThatOfThePacketsInFlight)
{
    PacketQueue queue(8192, kLimitMs);
    std::vector<uint8_t> frame(100 * 1024, 0x41);
    MediaPacket sent;
    for (int i = 0; i < 20000; ++i) {
        PacketView view;
        view.kind = PacketKind::Video;
        view.key = true;
        view.data = frame.data();
        view.size = frame.size() - size_t(i % 7);  // every one a little different
        view.dtsMs = int64_t(i) * 33;
        view.ptsMs = view.dtsMs;
        ASSERT_TRUE(queue.push(view));
        if (i % 2 == 1) {  // two wait at once, then both go
            ASSERT_TRUE(queue.pop(sent));
            ASSERT_TRUE(queue.pop(sent));
        }
    }
    EXPECT_LE(queue.heldBytes(), 4 * frame.size());
}

} // namespace
