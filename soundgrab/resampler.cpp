/*
 * Wraps one libswresample context that is set up whole in the constructor or not at all. The first
 * step that fails skips the later ones and leaves its text in m_openError, and process then
 * refuses to work.
 */
#include "resampler.h"

#include "soundgrabtuning.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

using namespace soundgrab::tuning;

void Resampler::ContextFree::operator()(SwrContext* context) const
{
    // swr_free wants the pointer's address, to null it; here that is the local copy.
    swr_free(&context);
}

Resampler::Resampler(unsigned inputRate, unsigned outputRate, unsigned channels)
{
    AVChannelLayout layout {};
    av_channel_layout_default(&layout, static_cast<int>(channels));
    SwrContext* made = nullptr;
    // Output settings come before input ones. Layout and sample format are the same on both sides,
    // so the rate is all that changes.
    int result = swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_FLT, static_cast<int>(outputRate), &layout,
                                     AV_SAMPLE_FMT_FLT, static_cast<int>(inputRate), 0, nullptr);
    std::unique_ptr<SwrContext, ContextFree> context(made);
    av_channel_layout_uninit(&layout);
    // The filter options take effect in swr_init, so they are set before it.
    if (result >= 0)
        result = av_opt_set_int(context.get(), "filter_size", kResamplerFilterTaps, 0);
    if (result >= 0)
        result = av_opt_set_double(context.get(), "cutoff", kResamplerCutoff, 0);
    if (result >= 0)
        result = av_opt_set_double(context.get(), "kaiser_beta", kResamplerKaiserBeta, 0);
    if (result >= 0)
        result = swr_init(context.get());
    if (result < 0) {
        m_openError = errorText(result);
        return;
    }
    m_context = std::move(context);
}

Resampler::~Resampler() = default;

int Resampler::process(const float* in, unsigned frames, float* out, unsigned capacity)
{
    if (!m_context)
        return AVERROR(EINVAL);
    const auto* input = reinterpret_cast<const uint8_t*>(in);
    auto* output = reinterpret_cast<uint8_t*>(out);
    // Interleaved samples form a single plane, so one pointer per side is enough; both counts are
    // in frames, not floats.
    return swr_convert(m_context.get(), &output, static_cast<int>(capacity), &input, static_cast<int>(frames));
}

std::string Resampler::errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}
