#pragma once
// Decodes MJPEG camera samples, one JPEG picture each, with libavcodec. The
// decoded picture is planar YUV and stays owned by the decoder until the
// next decode.

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class MjpegDecoder {
public:
    // The bytes a sample buffer must carry, zeroed, behind the picture.
    static int paddingBytes();

    MjpegDecoder();
    ~MjpegDecoder();
    MjpegDecoder(const MjpegDecoder&) = delete;
    MjpegDecoder& operator=(const MjpegDecoder&) = delete;

    // False (with a log line) when libavcodec has no MJPEG decoder to give.
    bool open();
    bool isOpen() const { return m_context != nullptr; }
    // The picture of one sample, or null when the sample does not decode.
    // `data` is followed by paddingBytes() readable bytes.
    const AVFrame* decode(const uint8_t* data, int size);

private:
    struct ContextFree {
        void operator()(AVCodecContext* context) const;
    };
    struct FrameFree {
        void operator()(AVFrame* frame) const;
    };
    struct PacketFree {
        void operator()(AVPacket* packet) const;
    };

    std::unique_ptr<AVCodecContext, ContextFree> m_context;
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
};
