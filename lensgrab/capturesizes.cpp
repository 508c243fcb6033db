#include "capturesizes.h"

#include "lensgrabtuning.h"

#include <algorithm>

namespace lensgrab {

namespace {

// The well-known sizes ("1280*720,1920*1080,640*480,640*360,320*240"); the
// first is the one offered before all others. Sizes match whole: 80x72 is
// not well known although "80*72" occurs inside "1280*720".
const std::vector<tagSIZE> kWellKnownSizes = {{1280, 720}, {1920, 1080}, {640, 480}, {640, 360}, {320, 240}};
constexpr tagSIZE kFirstOffered{1280, 720};

// Larger first: by width, then by height. A strict weak ordering, so the
// "nearest size" below does not depend on the sort's internals.
bool largerFirst(const tagSIZE& a, const tagSIZE& b)
{
    return a.cx != b.cx ? a.cx > b.cx : a.cy > b.cy;
}

bool sameSize(const tagSIZE& a, const tagSIZE& b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

} // namespace

const std::vector<tagSIZE>& wellKnownSizes()
{
    return kWellKnownSizes;
}

bool isWellKnownSize(const tagSIZE& size)
{
    return std::any_of(kWellKnownSizes.begin(), kWellKnownSizes.end(),
                       [&](const tagSIZE& known) { return sameSize(known, size); });
}

std::vector<tagSIZE> orderOfferedSizes(const std::vector<tagSIZE>& cameraSizes)
{
    std::vector<tagSIZE> sizes;
    sizes.reserve(cameraSizes.size());
    for (const tagSIZE& size : cameraSizes) {
        if (size.cx <= tuning::kMaxOfferedWidth && size.cy <= tuning::kMaxOfferedHeight)
            sizes.push_back(size);
    }
    std::sort(sizes.begin(), sizes.end(), largerFirst);
    sizes.erase(std::unique(sizes.begin(), sizes.end(), sameSize), sizes.end());
    std::stable_partition(sizes.begin(), sizes.end(), isWellKnownSize);
    std::stable_partition(sizes.begin(), sizes.end(),
                          [](const tagSIZE& size) { return sameSize(size, kFirstOffered); });
    return sizes;
}

SourceSizeChoice chooseSourceSize(const std::vector<tagSIZE>& cameraSizes, int width, int height)
{
    const tagSIZE asked{width, height};
    for (const tagSIZE& size : cameraSizes) {
        if (sameSize(size, asked))
            return {SourceSizeChoice::Kind::Exact, size};
    }
    std::vector<tagSIZE> ordered = cameraSizes;
    std::stable_sort(ordered.begin(), ordered.end(), largerFirst);
    // The last covering size in larger-first order is the smallest that covers.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        if (it->cx >= width && it->cy >= height)
            return {SourceSizeChoice::Kind::Nearest, *it};
    }
    return {SourceSizeChoice::Kind::Fallback, ordered.front()};
}

} // namespace lensgrab
