/*
 * Wraps a libavcodec AAC decoder. The constructor opens it with the given configuration; decode()
 * then sends one raw frame at a time and appends whatever samples come out. If opening fails,
 * m_context stays or becomes null, and the other methods then report 0 or false.
 */
#include "aacdecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <cstring>

namespace soundgrabtest {

AacDecoder::AacDecoder(const std::string& audioSpecificConfig)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec)
        return;
    m_context = avcodec_alloc_context3(codec);
    // libavcodec may read past the end of the extradata, so zeroed padding is added. The context
    // owns the buffer from here on, and it must come from the av_malloc family.
    auto* extradata = static_cast<uint8_t*>(av_mallocz(audioSpecificConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(extradata, audioSpecificConfig.data(), audioSpecificConfig.size());
    m_context->extradata = extradata;
    m_context->extradata_size = static_cast<int>(audioSpecificConfig.size());
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        avcodec_free_context(&m_context);
        return;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

AacDecoder::~AacDecoder()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_context);
}

int AacDecoder::sampleRate() const
{
    return m_context ? m_context->sample_rate : 0;
}

int AacDecoder::channels() const
{
    return m_context ? m_context->ch_layout.nb_channels : 0;
}

bool AacDecoder::decode(const uint8_t* frame, size_t length, std::vector<float>& out)
{
    if (!m_context)
        return false;
    if (av_new_packet(m_packet, static_cast<int>(length)) < 0)
        return false;
    std::memcpy(m_packet->data, frame, length);
    const int sent = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0)
        return false;
    // One packet may give no frame yet, so true means the packet was accepted, not that out has
    // grown.
    while (avcodec_receive_frame(m_context, m_frame) == 0) {
        const int channelCount = m_frame->ch_layout.nb_channels;
        for (int i = 0; i < m_frame->nb_samples; ++i) {
            for (int c = 0; c < channelCount; ++c) {
                // Each channel has its own plane; taking sample i from each in turn gives L0, R0,
                // L1, R1 for stereo.
                const auto* plane = reinterpret_cast<const float*>(m_frame->extended_data[c]);
                out.push_back(m_frame->format == AV_SAMPLE_FMT_FLTP ? plane[i] : 0.0f);
            }
        }
        av_frame_unref(m_frame);
    }
    return true;
}

} // namespace soundgrabtest
