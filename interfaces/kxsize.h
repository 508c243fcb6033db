#pragma once
// Size records that cross between the broadcast facade and the engines.

#include <cstdint>

// A size in whole pixels, as the camera and scene interfaces pass it.
// 32-bit fields: the record keeps its layout across libraries.
struct tagSIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

namespace KxVelvane {

// The pixel size of a composed frame, passed by value with each frame.
struct KXSize {
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace KxVelvane
