#pragma once
// H.264 and AAC packets made at test time, in the form the encoders hand
// them to the publisher: AVCC frames with an AVCDecoderConfigurationRecord,
// AAC packets and header with the two FLV tag bytes in front.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct MediaSpec {
    int width = 640;
    int height = 360;
    int fps = 30;
    double seconds = 4;
    int bframes = 0;
    int videoBitrateKbps = 1000;
    int gopFrames = 30;
};

struct EncodedPacket {
    bool video = false;
    bool key = false;
    uint32_t ptsMs = 0;
    uint32_t dtsMs = 0;
    std::string data;  // audio: 0xAF 0x01 + raw AAC frame
};

struct EncodedMedia {
    MediaSpec spec;
    std::string avcHeader;  // AVCDecoderConfigurationRecord
    std::string aacHeader;  // 0xAF 0x00 + AudioSpecificConfig
    std::vector<EncodedPacket> packets;  // in file order (dts, interleaved)

    // Encodes a moving test pattern and a 440 Hz tone (44.1 kHz stereo) with
    // the ffmpeg program into `dir`, then reads the packets back.
    bool make(const std::string& dir, const MediaSpec& wanted);
    // Reads the packets of an FLV file with H.264 and AAC.
    bool load(const std::string& flvPath);
};

} // namespace testsupport
