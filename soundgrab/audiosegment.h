#pragma once
// One queued piece of sound: interleaved stereo floats at 44.1 kHz (left,
// right) and the stamp of its first frame in milliseconds.

#include <cstdint>
#include <vector>

struct AudioSegment {
    std::vector<float> samples;
    uint64_t stamp = 0;
};
