#include "aacdecoder.h"
#include "aacencoder.h"
#include "fakeaudiosource.h"
#include "tonemeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using soundgrabtest::toneAmplitude;

TEST(AACEncoder, StreamHeaderIsTheFlvSequenceHeader)
{
    AACEncoder encoder(128);
    ASSERT_TRUE(encoder.isOpen());
    EncodedPacket header;
    encoder.GetStreamHeader(header);
    ASSERT_EQ(header.length, 4u);
    EXPECT_EQ(std::string(header.data, 4), std::string("\xAF\x00\x12\x10", 4));
    EXPECT_EQ(aacLcAudioSpecificConfig(48000, 2), (std::vector<char>{0x11, (char)0x90}));
    EXPECT_EQ(encoder.GetFrameSize(), 1024u);
    EXPECT_STREQ(encoder.GetCodec(), "AAC");
    EXPECT_EQ(encoder.GetInfoString(), "Audio Encoding: AAC\r\n   128");
}

TEST(AACEncoder, PacketsCarryTheStampsOfTheirInput)
{
    AACEncoder encoder(128);
    std::vector<float> block(882, 0.0f);
    std::vector<int> answeringBlocks;
    std::vector<uint64_t> stamps;
    for (int i = 1; i <= 100; ++i) {
        uint64_t stamp = 1000 + 10 * (i - 1);
        EncodedPacket packet;
        if (encoder.EncodeBlock(block.data(), 441, packet, stamp)) {
            answeringBlocks.push_back(i);
            stamps.push_back(stamp);
            ASSERT_GE(packet.length, 3u);
            EXPECT_EQ(static_cast<unsigned char>(packet.data[0]), 0xAF);
            EXPECT_EQ(packet.data[1], 0x01);
        }
    }
    // Block 3 completes the first frame (no packet yet), block 5 the second,
    // whose priming packet is dropped; block 7 gives the first packet, with
    // the stamp of the first input.
    ASSERT_GE(answeringBlocks.size(), 30u);
    EXPECT_EQ(answeringBlocks[0], 7);
    EXPECT_EQ(stamps[0], 1000u);
    for (size_t i = 1; i < stamps.size(); ++i) {
        const uint64_t step = stamps[i] - stamps[i - 1];
        EXPECT_TRUE(step == 23 || step == 24) << "step " << step << " at " << i;
    }
    // One packet per 1024 frames: 100 blocks of 441 frames give 43 frames,
    // two of them held by the encoder's delay...
    EXPECT_EQ(answeringBlocks.size(), 100u * 441 / 1024 - 2);

    // ...which come out at the end, stamped on from the last one.
    EncodedPacket packet;
    uint64_t stamp = 0;
    size_t flushed = 0;
    while (encoder.FlushPacket(packet, stamp)) {
        ++flushed;
        const uint64_t step = stamp - stamps.back();
        EXPECT_TRUE(step == 23 || step == 24) << "step " << step << " at the end";
        stamps.push_back(stamp);
    }
    EXPECT_GE(flushed, 2u);
    EXPECT_LE(flushed, 3u);
    EXPECT_FALSE(encoder.FlushPacket(packet, stamp));
}

TEST(AACEncoder, DecodesBackToTheSameTones)
{
    AACEncoder encoder(128);
    EncodedPacket header;
    encoder.GetStreamHeader(header);
    soundgrabtest::AacDecoder decoder(std::string(header.data + 2, header.length - 2));
    ASSERT_TRUE(decoder.isOpen());

    // 1 kHz at 0.5 on the left, 440 Hz at 0.25 on the right, for 2 s.
    std::vector<float> decoded;
    uint64_t frame = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<float> block(882);
        for (int k = 0; k < 441; ++k, ++frame) {
            block[2 * k] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * frame / 44100));
            block[2 * k + 1] = static_cast<float>(0.25 * std::sin(2 * M_PI * 440.0 * frame / 44100));
        }
        uint64_t stamp = 10 * i + 1;
        EncodedPacket packet;
        if (encoder.EncodeBlock(block.data(), 441, packet, stamp)) {
            ASSERT_TRUE(decoder.decode(reinterpret_cast<const uint8_t*>(packet.data + 2), packet.length - 2, decoded));
        }
    }
    // The end of the sound is in the frames the encoder held back.
    EncodedPacket packet;
    uint64_t stamp = 0;
    while (encoder.FlushPacket(packet, stamp))
        ASSERT_TRUE(decoder.decode(reinterpret_cast<const uint8_t*>(packet.data + 2), packet.length - 2, decoded));
    EXPECT_EQ(decoder.sampleRate(), 44100);
    EXPECT_EQ(decoder.channels(), 2);
    // Every whole frame of the 2 s: 86 frames of 1024.
    EXPECT_GE(decoded.size() / 2, 200u * 441 / 1024 * 1024);
    // Leave the first frames out (the decoder's own start).
    const std::vector<float> steady(decoded.begin() + 4096, decoded.end());
    const std::vector<float> left = soundgrabtest::channelOf(steady, 0);
    const std::vector<float> right = soundgrabtest::channelOf(steady, 1);
    EXPECT_NEAR(toneAmplitude(left, 44100, 1000), 0.5, 0.03);
    EXPECT_LT(toneAmplitude(left, 44100, 440), 0.01);
    EXPECT_NEAR(toneAmplitude(right, 44100, 440), 0.25, 0.02);
    EXPECT_LT(toneAmplitude(right, 44100, 1000), 0.01);
    float peak = 0.0f;
    for (float sample : left)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_LT(peak, 0.6f);  // not scaled to the 16-bit range and clipped
}
