/*
 * Decodes H.264 with libavcodec and passes each I420 picture to a callback. The constructor opens
 * the codec from the stream header; decode() then sends one access unit and drain() collects
 * frames until the codec wants more input. flush() signals the end of the stream and collects the
 * rest, so it comes last. One packet and one frame are reused throughout. If opening fails, the
 * context stays null and decode() and flush() return false.
 */
#include "h264decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

namespace avtest {

void DecodedPicture::rgbAt(int x, int y, int rgb[3]) const
{
    const double luma = plane[0][y * stride[0] + x];
    // Chroma has half the resolution both ways: pixel (5, 3) uses chroma sample (2, 1).
    const double cb = plane[1][(y / 2) * stride[1] + x / 2] - 128.0;
    const double cr = plane[2][(y / 2) * stride[2] + x / 2] - 128.0;
    // Limited range unless the stream says full; BT.601 unless it says BT.709.
    const bool full = colourRange == AVCOL_RANGE_JPEG;
    const double yScale = full ? 1.0 : 255.0 / 219.0;
    const double cScale = full ? 1.0 : 255.0 / 224.0;
    const double kr = colourSpace == AVCOL_SPC_BT709 ? 0.2126 : 0.299;
    const double kb = colourSpace == AVCOL_SPC_BT709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    // In limited range, luma 235 becomes (235 - 16) * 255 / 219 = 255, and with neutral chroma all
    // three channels come out 255.
    const double yy = (luma - (full ? 0.0 : 16.0)) * yScale;
    const double r = yy + cScale * 2.0 * (1.0 - kr) * cr;
    const double b = yy + cScale * 2.0 * (1.0 - kb) * cb;
    // Green follows from luma being the weighted sum of the three channels, so red and blue must
    // be known first.
    const double g = (yy - kr * r - kb * b) / kg;
    const double values[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(static_cast<int>(values[i] + 0.5), 0, 255);
}

H264Decoder::H264Decoder(const std::string& avcHeader, PictureHandler handler) : m_handler(std::move(handler))
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // libavcodec may read past the end of extradata, hence the zeroed padding. The context frees
    // this buffer, so it must come from av_malloc's family.
    context->extradata = static_cast<uint8_t*>(av_mallocz(avcHeader.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, avcHeader.data(), avcHeader.size());
    context->extradata_size = static_cast<int>(avcHeader.size());
    context->thread_count = 1;
    // Makes detected damage fail the call, so it shows up in the error count.
    context->err_recognition = AV_EF_EXPLODE;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return;
    }
    m_context = context;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

H264Decoder::~H264Decoder()
{
    // These calls accept null pointers, so this also works after a failed open.
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_context);
}

bool H264Decoder::decode(const std::string& accessUnit, int64_t pts)
{
    if (!m_context)
        return false;
    if (av_new_packet(m_packet, static_cast<int>(accessUnit.size())) < 0)
        return false;
    std::memcpy(m_packet->data, accessUnit.data(), accessUnit.size());
    m_packet->pts = pts;
    const int sent = avcodec_send_packet(m_context, m_packet);
    // The codec holds its own reference to the data, so the packet can be released whether or not
    // sending succeeded.
    av_packet_unref(m_packet);
    if (sent < 0) {
        ++m_errors;
        return false;
    }
    return drain();
}

bool H264Decoder::flush()
{
    if (!m_context)
        return false;
    // A null packet starts draining; the codec then refuses further packets.
    avcodec_send_packet(m_context, nullptr);
    return drain();
}

bool H264Decoder::drain()
{
    for (;;) {
        const int received = avcodec_receive_frame(m_context, m_frame);
        // EAGAIN means more input is needed, EOF that a flush is complete; both end the loop
        // normally.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0) {
            ++m_errors;
            return false;
        }
        DecodedPicture picture;
        picture.width = m_frame->width;
        picture.height = m_frame->height;
        picture.pts = m_frame->pts;
        picture.keyFrame = m_frame->key_frame != 0;
        picture.colourSpace = m_frame->colorspace;
        picture.colourRange = m_frame->color_range;
        picture.colourPrimaries = m_frame->color_primaries;
        picture.transfer = m_frame->color_trc;
        for (int i = 0; i < 3; ++i) {
            // The planes point into m_frame and are valid until the unref below, so a handler must
            // copy what it keeps.
            picture.plane[i] = m_frame->data[i];
            picture.stride[i] = m_frame->linesize[i];
        }
        // A picture in another pixel format is counted here and as an error, but does not reach
        // the handler.
        ++m_pictures;
        if (m_frame->format == AV_PIX_FMT_YUV420P && m_handler)
            m_handler(picture);
        else if (m_frame->format != AV_PIX_FMT_YUV420P)
            ++m_errors;
        av_frame_unref(m_frame);
    }
}

} // namespace avtest
