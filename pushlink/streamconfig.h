#pragma once
// What the FLV header needs to know of each stream.

#include "mediapacket.h"

#include <cstdint>
#include <string>

struct VideoConfig {
    std::string avcHeader;  // AVCDecoderConfigurationRecord
    VideoParams params;

    bool valid() const { return avcHeader.size() >= 7 && static_cast<uint8_t>(avcHeader[0]) == 1; }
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
