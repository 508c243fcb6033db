#include "avcpresstuning.h"

#include <algorithm>
#include <cstdint>
#include <thread>

namespace avcpress::tuning {

int x264ThreadCount(int width, int height)
{
    // Half the cores: capture, composition and the publisher need the rest.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int64_t pixels = static_cast<int64_t>(std::max(width, 0)) * std::max(height, 0);
    const int64_t keptBusy = (pixels + kPixelsPerThread - 1) / kPixelsPerThread;
    return std::clamp(static_cast<int>(std::min<int64_t>(cores / 2, keptBusy)), kMinThreads, kMaxThreads);
}

} // namespace avcpress::tuning
