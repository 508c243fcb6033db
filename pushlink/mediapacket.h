#pragma once
// One queued item of the publisher: an encoded packet or a stream header.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PacketKind : uint8_t {
    Audio = 1,
    Video = 2,
    AudioConfig = 3,  // bytes = AudioSpecificConfig
    VideoConfig = 4,  // bytes = AVCDecoderConfigurationRecord
};

struct VideoParams {
    int fps = 0;
    int bitrateKbps = 0;
    int width = 0;
    int height = 0;
};

// A packet as the caller lends it.
struct PacketView {
    PacketKind kind = PacketKind::Audio;
    bool key = false;
    int64_t dtsMs = 0;  // unwrapped caller clock
    int64_t ptsMs = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    VideoParams params;  // VideoConfig only
};

// A packet owned by the queue. Buffers move between queue slots and the
// writer by swapping, so their capacity is reused.
struct MediaPacket {
    PacketKind kind = PacketKind::Audio;
    bool key = false;
    int64_t dtsMs = 0;
    int64_t ptsMs = 0;
    std::vector<uint8_t> bytes;
    VideoParams params;

    bool isData() const { return kind == PacketKind::Audio || kind == PacketKind::Video; }
    bool isDroppableVideo() const { return kind == PacketKind::Video && !key; }
};
