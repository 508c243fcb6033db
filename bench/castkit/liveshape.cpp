/*
 * Derives the encoding figures from a picture's size and frame rate, so that the sides of a
 * comparison can share them.
 */
#include "liveshape.h"

#include "avcpresstuning.h"

std::string LiveShape::size() const
{
    return std::to_string(width) + "x" + std::to_string(height);
}

int LiveShape::bitrateKbps() const
{
    // The height alone decides: 1080 lines and up get 4000, anything lower, such as 720 or 900,
    // gets 2500. videoRatio() switches at the same height.
    return height >= 1080 ? 4000 : 2500;
}

int LiveShape::videoRatio() const
{
    return height >= 1080 ? 3 : 2;
}

int LiveShape::keyIntervalFrames() const
{
    return fps * avcpress::tuning::kKeyIntervalSeconds;
}

std::string LiveShape::x264Params() const
{
    using namespace avcpress::tuning;
    return "threads=" + std::to_string(x264ThreadCount(width, height)) +
           ":sliced-threads=1:bframes=" + std::to_string(kBFrames) +
           ":rc-lookahead=" + std::to_string(kRateControlLookaheadFrames) +
           ":sync-lookahead=" + std::to_string(kSyncLookaheadFrames) + ":mbtree=1:filler=1";
}
