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

const Rgb kQuadrants[4] = {
    {200, 60, 40},   // top-left
    {40, 180, 70},   // top-right
    {50, 80, 210},   // bottom-left
    {220, 210, 120}, // bottom-right
};

const Rgb kCorners[4] = {{250, 10, 20}, {15, 240, 30}, {25, 35, 245}, {128, 64, 192}};

int clampByte(double value)
{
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
    auto freeContext = [](AVCodecContext* c) { avcodec_free_context(&c); };
    auto freeFrame = [](AVFrame* f) { av_frame_free(&f); };
    auto freePacket = [](AVPacket* p) { av_packet_free(&p); };
    std::unique_ptr<AVCodecContext, decltype(freeContext)> context(avcodec_alloc_context3(codec), freeContext);
    std::unique_ptr<AVFrame, decltype(freeFrame)> frame(av_frame_alloc(), freeFrame);
    std::unique_ptr<AVPacket, decltype(freePacket)> packet(av_packet_alloc(), freePacket);
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUVJ422P;
    context->time_base = {1, 25};
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;  // near lossless
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error("MJPEG encoder refused the picture");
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
            frame->data[0][row * frame->linesize[0] + col] = uint8_t(y);
            if (col % 2 == 0) {
                frame->data[1][row * frame->linesize[1] + col / 2] = uint8_t(u);
                frame->data[2][row * frame->linesize[2] + col / 2] = uint8_t(v);
            }
        }
    }
    if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_receive_packet(context.get(), packet.get()) < 0)
        throw std::runtime_error("MJPEG encoding failed");
    return std::string(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
}

} // namespace

Rgb patternColourAt(int x, int y, int width, int height)
{
    const int right = x >= width / 2 ? 1 : 0;
    const int bottom = y >= height / 2 ? 2 : 0;
    return kQuadrants[right + bottom];
}

void rgbToYuv601(const Rgb& rgb, int& y, int& u, int& v)
{
    y = clampByte(16 + (65.481 * rgb.r + 128.553 * rgb.g + 24.966 * rgb.b) / 255.0);
    u = clampByte(128 + (-37.797 * rgb.r - 74.203 * rgb.g + 112.0 * rgb.b) / 255.0);
    v = clampByte(128 + (112.0 * rgb.r - 93.786 * rgb.g - 18.214 * rgb.b) / 255.0);
}

std::string patternSample(lensgrab::CameraPixelFormat format, int width, int height)
{
    using lensgrab::CameraPixelFormat;
    std::string sample;
    switch (format) {
    case CameraPixelFormat::Yuyv:
        sample.resize(size_t(width) * size_t(height) * 2);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; col += 2) {
                int y, u, v;
                rgbToYuv601(patternColourAt(col, row, width, height), y, u, v);
                char* at = &sample[(size_t(row) * size_t(width) + size_t(col)) * 2];
                at[0] = char(y);
                at[1] = char(u);
                at[2] = char(y);
                at[3] = char(v);
            }
        }
        return sample;
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24:
        sample.resize(size_t(width) * size_t(height) * 3);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const Rgb c = patternColourAt(col, row, width, height);
                char* at = &sample[(size_t(row) * size_t(width) + size_t(col)) * 3];
                const bool rgb = format == CameraPixelFormat::Rgb24;
                at[0] = char(rgb ? c.r : c.b);
                at[1] = char(c.g);
                at[2] = char(rgb ? c.b : c.r);
            }
        }
        return sample;
    case CameraPixelFormat::Mjpeg:
        return encodeJpeg(width, height);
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
