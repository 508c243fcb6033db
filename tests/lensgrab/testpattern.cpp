/*
 * Makes pictures whose colours are known in advance, so converted output can be checked against
 * them. patternSample() builds raw formats from ready-made pixel pairs, one per quadrant, and
 * sends MJPEG through libavcodec, with patternColourAt() giving each pixel. The two YUV
 * conversions differ in range: full for JPEG, limited for YUYV. bottomUpCornerPicture() is
 * independent of the pattern and marks only the corners, which exposes flipped or mirrored rows.
 */
#include "testpattern.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace lensgrabtest {

namespace {

// The order is fixed by the index right + 2 * bottom used below.
const Rgb kQuadrants[4] = {
    {200, 60, 40},   // top-left
    {40, 180, 70},   // top-right
    {50, 80, 210},   // bottom-left
    {220, 210, 120}, // bottom-right
};

// Red and blue differ in each colour, so swapped channels show up.
const Rgb kCorners[4] = {{250, 10, 20}, {15, 240, 30}, {25, 35, 245}, {128, 64, 192}};

int clampByte(double value)
{
    // Rounding can step past the range: pure blue gives a full-range U of 255.5, which rounds to
    // 256 and is clamped to 255.
    return std::clamp(int(std::lround(value)), 0, 255);
}

// Full-range BT.601, as JPEG stores it.
void rgbToYuvFull(const Rgb& rgb, int& y, int& u, int& v)
{
    y = clampByte(0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b);
    u = clampByte(128 - 0.168736 * rgb.r - 0.331264 * rgb.g + 0.5 * rgb.b);
    v = clampByte(128 + 0.5 * rgb.r - 0.418688 * rgb.g - 0.081312 * rgb.b);
}

std::string encodeJpeg(int width, int height)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        throw std::runtime_error("no MJPEG encoder");
    // The libav free functions take the address of a pointer, so each deleter passes that of its
    // own parameter. Ownership by unique_ptr also frees everything when a step below throws.
    auto freeContext = [](AVCodecContext* c) { avcodec_free_context(&c); };
    auto freeFrame = [](AVFrame* f) { av_frame_free(&f); };
    auto freePacket = [](AVPacket* p) { av_packet_free(&p); };
    std::unique_ptr<AVCodecContext, decltype(freeContext)> context(avcodec_alloc_context3(codec), freeContext);
    std::unique_ptr<AVFrame, decltype(freeFrame)> frame(av_frame_alloc(), freeFrame);
    std::unique_ptr<AVPacket, decltype(freePacket)> packet(av_packet_alloc(), freePacket);
    context->width = width;
    context->height = height;
    // Planar full-range YUV with chroma halved across but not down, hence the col / 2 with an
    // unhalved row below.
    context->pix_fmt = AV_PIX_FMT_YUVJ422P;
    context->time_base = {1, 25};
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;  // near lossless
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error("MJPEG encoder refused the picture");
    // Format and size must be set before av_frame_get_buffer(), which derives the plane sizes from
    // them.
    frame->format = AV_PIX_FMT_YUVJ422P;
    frame->width = width;
    frame->height = height;
    frame->quality = context->global_quality;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("no frame buffer");
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            int y, u, v;
            rgbToYuvFull(patternColourAt(col, row, width, height), y, u, v);
            // Rows are linesize bytes apart, which alignment can make larger than the width.
            frame->data[0][row * frame->linesize[0] + col] = uint8_t(y);
            if (col % 2 == 0) {
                frame->data[1][row * frame->linesize[1] + col / 2] = uint8_t(u);
                frame->data[2][row * frame->linesize[2] + col / 2] = uint8_t(v);
            }
        }
    }
    // MJPEG codes each picture by itself, so one frame yields its packet at once, with no flush.
    if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_receive_packet(context.get(), packet.get()) < 0)
        throw std::runtime_error("MJPEG encoding failed");
    return std::string(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
}

} // namespace

Rgb patternColourAt(int x, int y, int width, int height)
{
    // The middle column and row belong to the right and bottom: at width 640, column 319 is left
    // and 320 is right.
    const int right = x >= width / 2 ? 1 : 0;
    const int bottom = y >= height / 2 ? 2 : 0;
    return kQuadrants[right + bottom];
}

void rgbToYuv601(const Rgb& rgb, int& y, int& u, int& v)
{
    // Black gives Y 16 and white 16 + 219 = 235. The top-left colour (200, 60, 40) gives Y 102, U
    // 98, V 191.
    y = clampByte(16 + (65.481 * rgb.r + 128.553 * rgb.g + 24.966 * rgb.b) / 255.0);
    u = clampByte(128 + (-37.797 * rgb.r - 74.203 * rgb.g + 112.0 * rgb.b) / 255.0);
    v = clampByte(128 + (112.0 * rgb.r - 93.786 * rgb.g - 18.214 * rgb.b) / 255.0);
}

std::string patternSample(lensgrab::CameraPixelFormat format, int width, int height)
{
    using lensgrab::CameraPixelFormat;
    if (format == CameraPixelFormat::Mjpeg)
        return encodeJpeg(width, height);
    // One pixel pair of each quadrant, copied along the rows.
    const bool yuyv = format == CameraPixelFormat::Yuyv;
    const size_t pairBytes = yuyv ? 4 : 6;
    std::string pairs[4];
    for (int q = 0; q < 4; ++q) {
        const Rgb& c = kQuadrants[q];
        if (yuyv) {
            int y, u, v;
            rgbToYuv601(c, y, u, v);
            // Both pixels have the same colour, so sharing one U and V loses nothing.
            pairs[q] = {char(y), char(u), char(y), char(v)};
        } else {
            // Any format other than MJPEG, YUYV and RGB24 gets B, G, R order here.
            const char first = char(format == CameraPixelFormat::Rgb24 ? c.r : c.b);
            const char last = char(format == CameraPixelFormat::Rgb24 ? c.b : c.r);
            pairs[q] = {first, char(c.g), last, first, char(c.g), last};
        }
    }
    std::string sample;
    sample.reserve(size_t(width) * size_t(height) * pairBytes / 2);
    for (int row = 0; row < height; ++row) {
        // A pair takes the quadrant of its left pixel. Widths divisible by 4 put the middle
        // between two pairs, so each pixel agrees with patternColourAt().
        for (int col = 0; col < width; col += 2) {
            const int right = col >= width / 2 ? 1 : 0;
            const int bottom = row >= height / 2 ? 2 : 0;
            sample += pairs[right + bottom];
        }
    }
    return sample;
}

Rgb cornerColour(int corner)
{
    return kCorners[corner];
}

std::string bottomUpCornerPicture(int width, int height)
{
    std::string picture(size_t(width) * size_t(height) * 3, char(0x80));
    auto put = [&](int x, int topDownY, const Rgb& c) {
        // The bottom row is stored first: at height 480, the top row 0 lands in stored row 479.
        // Rows are packed, with no padding between them.
        const int storedRow = height - 1 - topDownY;
        char* at = &picture[(size_t(storedRow) * size_t(width) + size_t(x)) * 3];
        at[0] = char(c.b);
        at[1] = char(c.g);
        at[2] = char(c.r);
    };
    put(0, 0, kCorners[0]);
    put(width - 1, 0, kCorners[1]);
    put(0, height - 1, kCorners[2]);
    put(width - 1, height - 1, kCorners[3]);
    return picture;
}

} // namespace lensgrabtest
