/*
 * Gathers interleaved stereo floats until a frame is full, splits them into the codec's two planes
 * and copies the resulting packet behind a fixed two-byte prefix. EncodeBlock runs this path
 * through encodeFrame, takePacket and answer; FlushPacket reuses the last two once the input has
 * ended. Stamps travel apart from the sound: one is queued for each frame handed over and taken
 * back when a packet is answered. If the codec cannot be set up, m_context stays null and no
 * packet comes out, though the stream header can still be read.
 */
#include "aacencoder.h"

#include "logger.h"
#include "soundgrabtuning.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <array>
#include <cerrno>
#include <cstring>

using namespace soundgrab::tuning;

namespace {

// The encoder's delay never keeps more than a few frames' stamps.
constexpr unsigned kStampQueueCapacity = 8;
// The largest raw AAC frame: 6144 bits per channel.
constexpr unsigned kMaxFrameBytes = 768 * kOutputChannels;
constexpr unsigned kAacLcObjectType = 2;

} // namespace

std::vector<char> aacLcAudioSpecificConfig(unsigned sampleRate, unsigned channels)
{
    static const std::array<unsigned, 13> rates {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                 22050, 16000, 12000, 11025, 8000,  7350};
    // A rate's place in the table is the value written, so the order must stay and the rate must
    // be an entry. For 44100 and 2 channels the index is 4: 2 << 11, 4 << 7 and 2 << 3 make
    // 0x1210, split into 0x12 and 0x10.
    unsigned index = 0;
    while (index < rates.size() && rates[index] != sampleRate)
        ++index;
    // 5 bits object type, 4 bits rate index, 4 bits channel configuration,
    // then frame length 1024, no core coder, no extension.
    const unsigned bits = (kAacLcObjectType << 11) | (index << 7) | (channels << 3);
    return {static_cast<char>(bits >> 8), static_cast<char>(bits & 0xFF)};
}

void AACEncoder::ContextFree::operator()(AVCodecContext* context) const
{
    avcodec_free_context(&context);
}

void AACEncoder::FrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void AACEncoder::PacketFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

std::unique_ptr<AudioEncoder> createAACEncoder(int bitrateKbps)
{
    return std::make_unique<AACEncoder>(bitrateKbps);
}

AACEncoder::AACEncoder(int bitrateKbps)
    : m_bitrateKbps(bitrateKbps), m_inputSamples(kAacFrameFrames * kOutputChannels),
      m_stampQueue(kStampQueueCapacity, "AAC frame stamps")
{
    m_inputBuffer.resize(m_inputSamples + 2 * kBlockFloats);
    m_outputBuffer.resize(kMaxFrameBytes + 2);
    m_outputBuffer[0] = static_cast<char>(0xAF);
    m_outputBuffer[1] = 0x01;
    m_header = {static_cast<char>(0xAF), 0x00};
    const std::vector<char> config = aacLcAudioSpecificConfig(kOutputRate, kOutputChannels);
    m_header.insert(m_header.end(), config.begin(), config.end());

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    std::unique_ptr<AVCodecContext, ContextFree> context(codec ? avcodec_alloc_context3(codec) : nullptr);
    bool configured = false;
    if (context) {
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context->sample_rate = static_cast<int>(kOutputRate);
        av_channel_layout_default(&context->ch_layout, kOutputChannels);
        // The total for both channels.
        context->bit_rate = static_cast<int64_t>(bitrateKbps) * 1000;
        context->profile = FF_PROFILE_AAC_LOW;
        // Raw frames; the stream header is ours.
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The codec's own "twoloop" coder stays: its "fast" one costs a
        // third as much, but codes a loud tone 2 dB low (with mid/side
        // stereo) or with distortion at -25 dB (without).
        configured = avcodec_open2(context.get(), codec, nullptr) == 0 &&
                     context->frame_size == static_cast<int>(kAacFrameFrames);
    }
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (configured && m_frame && m_packet) {
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = static_cast<int>(kOutputRate);
        // The codec's frame_size was checked against this count: the gathering in EncodeBlock and
        // the stamps rest on it too.
        m_frame->nb_samples = static_cast<int>(kAacFrameFrames);
        configured = av_channel_layout_copy(&m_frame->ch_layout, &context->ch_layout) == 0 &&
                     av_frame_get_buffer(m_frame.get(), 0) == 0;
    }
    if (!configured) {
        logError("AACEncoder::AACEncoder aac configuration failed");
        return;
    }
    // Moved in last, so a non-null m_context means the frame and the packet are ready too; after a
    // failure the local pointer frees the codec.
    m_context = std::move(context);
}

AACEncoder::~AACEncoder() = default;

void AACEncoder::GetStreamHeader(EncodedPacket& header)
{
    header.data = m_header.data();
    header.length = static_cast<unsigned>(m_header.size());
}

unsigned AACEncoder::GetFrameSize() const
{
    return kAacFrameFrames;
}

std::string AACEncoder::GetInfoString() const
{
    return "Audio Encoding: AAC\r\n   " + std::to_string(m_bitrateKbps);
}

bool AACEncoder::EncodeBlock(float* samples, unsigned frames, EncodedPacket& packet, uint64_t& stamp)
{
    // m_nextStamp belongs to the first frame in m_inputBuffer: the first block sets it, and later
    // values are derived at the end of this method.
    if (m_firstCall) {
        m_nextStamp = stamp;
        m_firstCall = false;
    }
    // Kept because the pop below overwrites stamp before the next frame's stamp is derived from
    // this block's.
    const uint64_t blockStamp = stamp;
    const size_t before = m_bufferedSamples;
    const size_t added = static_cast<size_t>(frames) * kOutputChannels;
    if (m_inputBuffer.size() < before + added)
        m_inputBuffer.resize(before + added);
    std::memcpy(m_inputBuffer.data() + before, samples, added * sizeof(float));
    m_bufferedSamples += added;
    if (m_bufferedSamples < m_inputSamples)
        return false;

    const unsigned length = encodeFrame();
    // The pop comes before this frame's own stamp is queued: with the encoder's delay, the packet
    // belongs to an earlier frame. Without a packet the pop is skipped, so no stamp is used up.
    const bool answered = length > 0 && m_stampQueue.pop(stamp);
    if (answered)
        answer(length, stamp, packet);

    std::memmove(m_inputBuffer.data(), m_inputBuffer.data() + m_inputSamples,
                 (m_bufferedSamples - m_inputSamples) * sizeof(float));
    // As long as a block holds at most one AAC frame, less than a frame is left here, and before
    // stays below m_inputSamples in the next call.
    m_bufferedSamples -= m_inputSamples;

    // The frame just handed over started at nextStamp; what is left in the
    // buffer starts where this block's consumed part ended.
    m_stampQueue.push(m_nextStamp);
    // With blocks of 441 frames, the third finds 882 gathered and gives 142 to the frame; 142 *
    // 1000 / 44100 is 3, so the next frame starts 3 ms after this block's stamp. Starting from the
    // block's own stamp keeps rounding from adding up.
    const uint64_t consumedFrames = (m_inputSamples - before) / kOutputChannels;
    m_nextStamp = blockStamp + consumedFrames * 1000 / kOutputRate;
    return answered;
}

void AACEncoder::logFailure(const char* what, int code)
{
    if (m_failureLogged)
        return;
    m_failureLogged = true;
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    logError("AACEncoder::encodeFrame %s failed: %s; the frame's sound is lost", what, reason);
}

unsigned AACEncoder::encodeFrame()
{
    if (!m_context)
        return 0;
    // The codec may still hold a reference to the planes sent last time; the frame then gets
    // buffers of its own, so the writes below cannot change sound still being encoded.
    if (const int result = av_frame_make_writable(m_frame.get()); result < 0) {
        logFailure("av_frame_make_writable", result);
        return 0;
    }
    // Planar float in -1.0 to 1.0, as libavcodec's encoder takes it.
    auto* left = reinterpret_cast<float*>(m_frame->data[0]);
    auto* right = reinterpret_cast<float*>(m_frame->data[1]);
    const float* in = m_inputBuffer.data();
    for (unsigned i = 0; i < kAacFrameFrames; ++i) {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
    }
    if (const int result = avcodec_send_frame(m_context.get(), m_frame.get()); result < 0) {
        logFailure("avcodec_send_frame", result);
        return 0;
    }
    unsigned length = 0;
    // At most one packet per frame after the encoder's delay.
    while (avcodec_receive_packet(m_context.get(), m_packet.get()) == 0) {
        // m_outputBuffer has room for one packet: after the first usable one, the loop only drains
        // the codec.
        if (length == 0)
            length = takePacket();
        av_packet_unref(m_packet.get());
    }
    if (length > 0)
        m_failureLogged = false;
    return length;
}

unsigned AACEncoder::takePacket()
{
    if (m_packet->size <= 0)
        return 0;
    if (static_cast<size_t>(m_packet->size) > kMaxFrameBytes) {
        logFailure("a packet larger than an AAC frame can be", AVERROR(EMSGSIZE));
        return 0;
    }
    if (m_dropNextPacket) {
        m_dropNextPacket = false;  // the encoder's priming frame
        return 0;
    }
    // Copied past the two prefix bytes, which the constructor wrote once; the packet can be
    // unreferenced right afterwards.
    std::memcpy(m_outputBuffer.data() + 2, m_packet->data, static_cast<size_t>(m_packet->size));
    return static_cast<unsigned>(m_packet->size);
}

void AACEncoder::answer(unsigned length, uint64_t stamp, EncodedPacket& packet)
{
    packet.data = m_outputBuffer.data();
    packet.length = length + 2;
    m_lastStamp = stamp;
}

bool AACEncoder::FlushPacket(EncodedPacket& packet, uint64_t& stamp)
{
    if (!m_context)
        return false;
    // The null frame that starts draining is sent once. The flag is set before the send, so a
    // failed send is not repeated by later calls.
    if (!m_draining) {
        m_draining = true;
        if (const int result = avcodec_send_frame(m_context.get(), nullptr); result < 0) {
            logFailure("avcodec_send_frame at the end", result);
            return false;
        }
    }
    while (avcodec_receive_packet(m_context.get(), m_packet.get()) == 0) {
        const unsigned length = takePacket();
        av_packet_unref(m_packet.get());
        // Empty, oversized and priming packets are passed over without using up a stamp.
        if (length == 0)
            continue;
        // The codec's last packet carries the end of the last frame: it
        // follows that frame when no stamp of its own is left.
        if (!m_stampQueue.pop(stamp))
            stamp = m_lastStamp + kAacFrameFrames * 1000 / kOutputRate;
        answer(length, stamp, packet);
        return true;
    }
    return false;
}
