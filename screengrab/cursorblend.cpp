/*
 * Clips the cursor's rectangle to the frame, then blends the remaining pixels in place, row by
 * row.
 */
#include "cursorblend.h"

#include <algorithm>
#include <cstddef>

namespace {

// c + d × (255 − a) / 255, rounded; c is already multiplied by a.
inline uint8_t over(uint32_t c, uint8_t d, uint32_t inverseAlpha)
{
    // For c = 100, d = 200 and inverse alpha 127: 100 + (25400 + 127) / 255 = 200.
    const uint32_t value = c + (d * inverseAlpha + 127) / 255;
    // A colour larger than its alpha could exceed 255 and would wrap in the cast.
    return static_cast<uint8_t>(std::min<uint32_t>(value, 255));
}

} // namespace

void blendCursor(const uint32_t* argb, int cursorWidth, int cursorHeight, uint8_t* bgrx, int frameWidth,
                 int frameHeight, int x, int y)
{
    // Bounds are in cursor coordinates: x = -5 starts at column 5, and a cursor wholly outside
    // leaves an empty range.
    const int left = std::max(0, -x);
    const int top = std::max(0, -y);
    const int right = std::min(cursorWidth, frameWidth - x);
    const int bottom = std::min(cursorHeight, frameHeight - y);
    for (int row = top; row < bottom; ++row) {
        const uint32_t* source = argb + static_cast<size_t>(row) * cursorWidth;
        uint8_t* target = bgrx + (static_cast<size_t>(y + row) * frameWidth + x) * 4;
        for (int column = left; column < right; ++column) {
            const uint32_t pixel = source[column];
            const uint32_t alpha = pixel >> 24;
            if (alpha == 0)
                continue;
            uint8_t* dst = target + static_cast<size_t>(column) * 4;
            const uint32_t inverse = 255 - alpha;
            // The fourth byte of the frame's pixel is left as it was.
            dst[0] = over(pixel & 0xFF, dst[0], inverse);
            dst[1] = over((pixel >> 8) & 0xFF, dst[1], inverse);
            dst[2] = over((pixel >> 16) & 0xFF, dst[2], inverse);
        }
    }
}
