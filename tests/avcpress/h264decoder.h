#pragma once
// libavcodec's H.264 decoder, fed as a player would be: the stream header
// (AVCDecoderConfigurationRecord) as extradata, then length-prefixed access
// units. Decoded pictures go to a handler as they come out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace avtest {

// One decoded picture, lent to the handler: 8-bit I420 planes and what the
// stream said about its colours.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int64_t pts = 0;
    bool keyFrame = false;
    int colourSpace = 0;   // AVColorSpace
    int colourRange = 0;   // AVColorRange
    int colourPrimaries = 0;
    int transfer = 0;
    const uint8_t* plane[3] {};
    int stride[3] {};

    // The RGB colour at (x, y), converted with the matrix the stream signals.
    void rgbAt(int x, int y, int rgb[3]) const;
};

class H264Decoder {
public:
    using PictureHandler = std::function<void(const DecodedPicture&)>;

    H264Decoder(const std::string& avcHeader, PictureHandler handler);
    ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    bool isOpen() const { return m_context != nullptr; }
    // False when the decoder reports an error for this access unit.
    bool decode(const std::string& accessUnit, int64_t pts);
    // Drains the pictures the decoder still holds.
    bool flush();
    int pictureCount() const { return m_pictures; }
    int errorCount() const { return m_errors; }

private:
    bool drain();

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    PictureHandler m_handler;
    int m_pictures = 0;
    int m_errors = 0;
};

} // namespace avtest
