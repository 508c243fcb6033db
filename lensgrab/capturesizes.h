#pragma once
// The size rules of the camera engine: which sizes the scene is offered and
// in what order, and which of a camera's sizes serves an asked source size.

#include "kxsize.h"

#include <vector>

namespace lensgrab {

// The order of a camera's sizes for the scene's camera dialog: sizes above
// full HD dropped; 1280x720 first, then the other well-known sizes, then
// the rest, each group larger before smaller (width, then height), without
// repeats.
std::vector<tagSIZE> orderOfferedSizes(const std::vector<tagSIZE>& cameraSizes);

// The well-known camera sizes, in the order the size list names them.
const std::vector<tagSIZE>& wellKnownSizes();
// True when the size is one of them.
bool isWellKnownSize(const tagSIZE& size);

// The camera size to capture at for an asked size.
struct SourceSizeChoice {
    enum class Kind {
        Exact = 1,  // the camera offers the asked size
        Nearest,    // the smallest size that covers the asked one
        Fallback,   // nothing covers it: the largest size
    };
    Kind kind = Kind::Exact;
    tagSIZE size;
};
// `cameraSizes` must not be empty.
SourceSizeChoice chooseSourceSize(const std::vector<tagSIZE>& cameraSizes, int width, int height);

} // namespace lensgrab
