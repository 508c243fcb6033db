/*
 * Turns one MJPEG sample into one decoded picture through libavcodec's paired send and receive
 * calls. open() has to succeed before decode() gives anything; it builds the codec context, frame
 * and packet once, and the same three serve each later sample. The returned frame belongs to the
 * decoder and is reused by the next decode(), so a caller must be done with one picture before
 * asking for another.
 */
#include "mjpegdecoder.h"

#include "logger.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

namespace {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

void MjpegDecoder::ContextFree::operator()(AVCodecContext* context) const
{
    // The free call takes the pointer's address to null it; here that is only the parameter, so
    // the unique_ptr itself is not touched.
    avcodec_free_context(&context);
}

void MjpegDecoder::FrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void MjpegDecoder::PacketFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

int MjpegDecoder::paddingBytes()
{
    return AV_INPUT_BUFFER_PADDING_SIZE;
}

MjpegDecoder::MjpegDecoder() = default;

MjpegDecoder::~MjpegDecoder() = default;

bool MjpegDecoder::open()
{
    if (m_context)
        return true;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) {
        logError("MjpegDecoder::open no MJPEG decoder in libavcodec");
        return false;
    }
    std::unique_ptr<AVCodecContext, ContextFree> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!context || !frame || !packet) {
        logError("MjpegDecoder::open out of memory");
        return false;
    }
    // One picture in, one picture out: no frame threads holding pictures back.
    context->thread_count = 1;
    const int result = avcodec_open2(context.get(), codec, nullptr);
    if (result < 0) {
        logError("MjpegDecoder::open avcodec_open2 failed, error = %s", errorText(result).c_str());
        return false;
    }
    // The members are filled only after every step has succeeded, so a failed open() leaves
    // isOpen() false and can be tried again.
    m_context = std::move(context);
    m_frame = std::move(frame);
    m_packet = std::move(packet);
    return true;
}

const AVFrame* MjpegDecoder::decode(const uint8_t* data, int size)
{
    if (!m_context || !data || size <= 0)
        return nullptr;
    // The packet borrows the sample; libavcodec copies what it keeps.
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = size;
    int result = avcodec_send_packet(m_context.get(), m_packet.get());
    // The packet outlives this call but does not own the sample, so the borrowed pointer is
    // dropped before the result is looked at.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (result < 0)
        return nullptr;
    result = avcodec_receive_frame(m_context.get(), m_frame.get());
    if (result < 0)
        return nullptr;
    return m_frame.get();
}
