#include "avcpresstuning.h"

#include <algorithm>
#include <thread>

namespace avcpress_tuning {

int x264ThreadCount()
{
    // Half the cores: capture, composition and the publisher need the rest.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, kMinThreads, kMaxThreads);
}

} // namespace avcpress_tuning
