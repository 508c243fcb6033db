/*
 * Sets one glibc malloc parameter through mallopt, whose 1 means success, not a value.
 */
#include "processallocator.h"

#include "velvaneapptuning.h"

#include <malloc.h>

std::size_t fixMmapThreshold()
{
    constexpr std::size_t threshold = velvaneapp::tuning::kMmapThresholdBytes;
    return ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(threshold)) == 1 ? threshold : 0;
}
