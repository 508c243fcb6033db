// The order an output writes its two streams in, as scenarios: a script of
// packets taken in as they come, the clock moving on, and what goes out
// after each step.

#include "interleaver.h"

#include "pushlinktuning.h"
#include "timeunits.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Holds of the scenarios' own, so their times read easily: the first hold,
// the margin beyond the other stream's lag, the most, the lag's memory.
constexpr InterleaveHolds kHolds{2000, 200, 1000, 1000};
constexpr int kFirstHoldMs = kHolds.firstMs;

// Script words: V<ms> a picture, A<ms> a sound packet, C a picture header,
// S a sound header, each taken in now; +<ms> the clock moves on, +F<ms>
// by the first hold and <ms> more (or less); ! the output stops (nothing
// more comes).
// What goes out: the same words in the order written, a * after a packet
// that went out without the other stream (past the hold).
struct Scenario {
    const char* name;
    bool video;
    bool audio;
    const char* script;
    const char* expected;
};

std::string word(const MediaPacket& packet)
{
    switch (packet.kind) {
    case PacketKind::Video: return "V" + std::to_string(packet.dtsMs);
    case PacketKind::Audio: return "A" + std::to_string(packet.dtsMs);
    case PacketKind::VideoConfig: return "C";
    case PacketKind::AudioConfig: return "S";
    }
    return "?";
}

std::string run(Interleaver& interleaver, const std::string& script)
{
    std::istringstream words(script);
    std::string out;
    uint64_t nowNs = 1000 * kxplat::kNsPerMs;
    bool stopped = false;
    MediaPacket packet;
    for (std::string w; words >> w;) {
        if (w.rfind("+F", 0) == 0) {
            nowNs += uint64_t(kFirstHoldMs + std::stoll(w.substr(2))) * kxplat::kNsPerMs;
        } else if (w[0] == '+') {
            nowNs += uint64_t(std::stoll(w.substr(1))) * kxplat::kNsPerMs;
        } else if (w == "!") {
            stopped = true;
        } else {
            packet = MediaPacket{};
            packet.dtsMs = w.size() > 1 ? std::stoll(w.substr(1)) : 0;
            packet.ptsMs = packet.dtsMs;
            packet.bytes.assign(4, 0x41);
            switch (w[0]) {
            case 'V': packet.kind = PacketKind::Video; break;
            case 'A': packet.kind = PacketKind::Audio; break;
            case 'C': packet.kind = PacketKind::VideoConfig; break;
            case 'S': packet.kind = PacketKind::AudioConfig; break;
            default: ADD_FAILURE() << "bad script word " << w; return out;
            }
            interleaver.take(packet, nowNs);
        }
        Interleaver::Release release;
        while (interleaver.next(packet, nowNs, stopped, &release))
            out += (out.empty() ? "" : " ") + word(packet) + (release.pastLimit ? "*" : "");
    }
    return out;
}

class InterleaverTest : public testing::TestWithParam<Scenario> {};

TEST_P(InterleaverTest, Order)
{
    const Scenario& s = GetParam();
    Interleaver interleaver(kHolds);
    interleaver.setStreams(s.video, s.audio);
    EXPECT_EQ(run(interleaver, s.script), s.expected);
    if (std::string(s.script).find('!') != std::string::npos) {
        EXPECT_TRUE(interleaver.empty());
    }
}

const Scenario kScenarios[] = {
    // The sound comes at once, the picture after the encoder's delay: the
    // sound waits for it, and nothing goes back in time.
    {"PictureAfterTheEncodersDelay", true, true, "A0 A23 A46 +40 V0 +33 V33 A70 +33 V66",
     "V0 A0 A23 V33 A46 V66"},
    // The mixer waited a second for a microphone: the pictures wait for it.
    {"SoundASecondLate", true, true, "V0 +33 V33 +33 V66 +900 A0 A23 A46 A70",
     "V0 A0 A23 V33 A46 V66"},
    // At equal stamps the picture goes first.
    {"PictureFirstAtEqualStamps", true, true, "A0 V0 A33 V33 A66", "V0 A0 V33 A33"},
    // Past the first hold the picture goes alone; the sound follows as it
    // comes.
    {"PastTheFirstHoldThePictureGoesAlone", true, true, "V0 +33 V33 +F-33 +33 A0 A23 V66 A46 A70",
     "V0* V33* A0 A23 A46 V66"},
    // Once the sound has come 600 ms behind, a picture waits for it that
    // long and the margin (200 ms), no longer: a sound that stalls then
    // costs each picture that much, once.
    {"TheHoldFollowsHowFarBehindTheSoundComes", true, true, "V0 +600 V600 A0 A23 +799 +1 V633 +799 +1",
     "V0 A0 A23 V600* V633*"},
    // However far behind, no picture waits longer than the most (1 s).
    {"TheHoldHasItsMost", true, true, "V0 +1500 V1500 A0 +999 +1", "V0 A0 V1500*"},
    // A lag that has passed is forgotten after two memory periods (1 s
    // each): a picture then waits only the margin.
    {"ALagThatPassedIsForgotten", true, true,
     "V0 +600 V600 A0 A600 +1000 V1600 A1600 +1000 V2600 A2600 +1000 V3600 A3600 +1000 V4600 +199 +1",
     "V0 A0 V600 A600 V1600 A1600 V2600 A2600 V3600 A3600 V4600*"},
    // No sound in the output: no picture waits, and none the other way.
    {"NoSoundNothingWaits", true, false, "V0 V33 V66", "V0 V33 V66"},
    {"NoPictureNothingWaits", false, true, "A0 A23", "A0 A23"},
    // A new header stays in front of the first picture that needs it.
    {"HeaderWaitsWithItsPicture", true, true, "V0 C V33 +33 V66 +800 A0 A23 A46 A70",
     "V0 A0 A23 C V33 A46 V66"},
    // A stop lets out what waits, in order; a header no picture follows too.
    {"StopLetsOutWhatWaits", true, true, "V0 V33 A10 V66 C !", "V0 A10 V33 V66 C"},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, InterleaverTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& param) { return std::string(param.param.name); });

TEST(Interleaver, SaysHowLongAPacketWaitedAndWhenTheHoldEnds)
{
    Interleaver interleaver(kHolds);
    MediaPacket packet;
    packet.kind = PacketKind::Video;
    const uint64_t takenNs = 5000 * kxplat::kNsPerMs;
    interleaver.take(packet, takenNs);
    EXPECT_EQ(interleaver.limitReachedNs(), takenNs + uint64_t(kFirstHoldMs) * kxplat::kNsPerMs);
    Interleaver::Release release;
    EXPECT_FALSE(interleaver.next(packet, takenNs, false, &release));
    packet = MediaPacket{};
    packet.kind = PacketKind::Audio;
    packet.dtsMs = 10;
    interleaver.take(packet, takenNs + 700 * kxplat::kNsPerMs);
    ASSERT_TRUE(interleaver.next(packet, takenNs + 700 * kxplat::kNsPerMs, false, &release));
    EXPECT_EQ(packet.kind, PacketKind::Video);
    EXPECT_TRUE(release.waited);
    EXPECT_FALSE(release.pastLimit);
    EXPECT_EQ(release.heldMs, 700);
    // The sound waits for the next picture, which has come with no lag yet:
    // the margin.
    EXPECT_FALSE(interleaver.next(packet, takenNs + 700 * kxplat::kNsPerMs, false, &release));
    EXPECT_EQ(interleaver.limitReachedNs(), takenNs + uint64_t(700 + kHolds.marginMs) * kxplat::kNsPerMs);
}

} // namespace
