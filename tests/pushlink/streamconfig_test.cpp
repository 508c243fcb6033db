#include "streamconfig.h"

#include <gtest/gtest.h>

namespace {

struct AscCase {
    std::vector<uint8_t> bytes;
    bool ok;
    int rate;
    int channels;
};

TEST(AudioSpecificConfig, Table)
{
    const AscCase cases[] = {
        {{0x12, 0x10}, true, 44100, 2},              // AAC-LC 44.1 kHz stereo
        {{0x12, 0x10, 0x56, 0xE5, 0x00}, true, 44100, 2},  // with the SBR signalling tail
        {{0x11, 0x88}, true, 48000, 1},              // AAC-LC 48 kHz mono
        {{0x17, 0x80, 0x01, 0xF4, 0x08}, true, 1000, 1}, // explicit rate (index 15) of 1000 Hz
        {{0x12}, false, 0, 0},                       // cut short
        {{0x12, 0x00}, false, 0, 0},                 // channel configuration 0
        {{0x16, 0x90}, false, 0, 0},                 // reserved rate index 13
    };
    for (const AscCase& c : cases) {
        AudioConfig config;
        EXPECT_EQ(parseAudioSpecificConfig(c.bytes.data(), c.bytes.size(), config), c.ok);
        if (c.ok) {
            EXPECT_EQ(config.sampleRate, c.rate);
            EXPECT_EQ(config.channels, c.channels);
        }
    }
}

} // namespace
