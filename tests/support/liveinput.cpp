#include "liveinput.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace testsupport {

LiveInput::LiveInput(const std::string& url, const std::atomic<bool>& stop, std::chrono::seconds openTimeout,
                     const Probe& probe)
    : m_stop(stop), m_deadline(Clock::now() + openTimeout)
{
    AVFormatContext* opening = avformat_alloc_context();
    if (!opening)
        return;
    opening->interrupt_callback.callback = &LiveInput::interrupted;
    opening->interrupt_callback.opaque = this;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtmp_live", "live", 0);
    // No buffering of its own: packets are handed out as they are read.
    av_dict_set(&options, "fflags", "nobuffer", 0);
    av_dict_set(&options, "probesize", probe.probeBytes, 0);
    av_dict_set(&options, "analyzeduration", probe.analyzeMicroseconds, 0);
    // On failure the context is freed by the open itself.
    if (avformat_open_input(&opening, url.c_str(), nullptr, &options) >= 0)
        m_input.reset(opening);
    av_dict_free(&options);
}

int LiveInput::interrupted(void* opaque)
{
    const auto* input = static_cast<const LiveInput*>(opaque);
    return input->m_stop || Clock::now() > input->m_deadline ? 1 : 0;
}

} // namespace testsupport
