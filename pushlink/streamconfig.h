#pragma once
// What the FLV header needs to know of each stream.

#include "mediapacket.h"

#include <cstdint>
#include <string>
#include <string_view>

// An AVCDecoderConfigurationRecord starts with configuration version 1 and
// holds at least its six fixed bytes and the count of its parameter sets.
constexpr uint8_t kAvcConfigVersion = 1;
constexpr size_t kAvcConfigMinBytes = 7;

inline bool isAvcDecoderConfigurationRecord(std::string_view bytes)
{
    return bytes.size() >= kAvcConfigMinBytes && static_cast<uint8_t>(bytes[0]) == kAvcConfigVersion;
}

struct VideoConfig {
    std::string avcHeader;  // AVCDecoderConfigurationRecord
    VideoParams params;

    bool valid() const { return isAvcDecoderConfigurationRecord(avcHeader); }
};

struct AudioConfig {
    std::string asc;  // AudioSpecificConfig
    int sampleRate = 0;
    int channels = 0;

    bool valid() const { return sampleRate > 0 && channels > 0; }
};

// Reads the sample rate and channel count of an AAC AudioSpecificConfig.
// False for a config it cannot read.
bool parseAudioSpecificConfig(const uint8_t* data, size_t size, AudioConfig& out);
