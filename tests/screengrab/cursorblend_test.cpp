// Blending the pointer's premultiplied image into a B, G, R, X frame.

#include "cursorblend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pixels are packed with no row padding, four bytes each, so a row's stride is width × 4.
std::vector<uint8_t> frameOf(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    std::vector<uint8_t> frame(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = b;
        frame[i + 1] = g;
        frame[i + 2] = r;
        frame[i + 3] = 0;
    }
    return frame;
}

// Nothing checks the range: x and y must lie inside the frame, and the pointer lasts only as long
// as the vector's storage.
const uint8_t* pixel(const std::vector<uint8_t>& frame, int width, int x, int y)
{
    return frame.data() + (y * width + x) * 4;
}

TEST(CursorBlend, OpaqueHalfAndClearPixelsOverTheFrame)
{
    // One row: opaque red, half-transparent white (premultiplied), clear.
    const uint32_t cursor[] = {0xFFFF0000u, 0x80808080u, 0x00000000u};
    // With the cursor at x = 1, its three pixels land on 1 to 3 and pixel 0 must keep its colour.
    std::vector<uint8_t> frame = frameOf(4, 1, 200, 100, 0);
    blendCursor(cursor, 3, 1, frame.data(), 4, 1, 1, 0);

    EXPECT_EQ(pixel(frame, 4, 0, 0)[0], 200) << "left of the cursor";
    const uint8_t* opaque = pixel(frame, 4, 1, 0);
    EXPECT_EQ(opaque[0], 0);
    EXPECT_EQ(opaque[1], 0);
    EXPECT_EQ(opaque[2], 255);
    // 128 + d × 127 / 255
    const uint8_t* half = pixel(frame, 4, 2, 0);
    // 200 × 127 / 255 is 99.6 and 100 × 127 / 255 is 49.8: the expected 100 and 50 need rounding,
    // as truncation would give 99 and 49.
    EXPECT_EQ(half[0], 128 + 100);
    EXPECT_EQ(half[1], 128 + 50);
    EXPECT_EQ(half[2], 128);
    const uint8_t* clear = pixel(frame, 4, 3, 0);
    EXPECT_EQ(clear[0], 200);
    EXPECT_EQ(clear[1], 100);
}

TEST(CursorBlend, PartsOutsideTheFrameAreClipped)
{
    // A 3 × 3 opaque cursor hanging over each corner of a 4 × 4 frame.
    const std::vector<uint32_t> cursor(9, 0xFF0000FFu);
    struct Case {
        int x, y;
        int covered; // frame pixels it covers
    };
    // At (3, -1) only column 3 of rows 0 and 1 is covered, hence 2; x = 4 and x = -3 just miss the
    // frame.
    for (const Case c : {Case {-2, -2, 1}, Case {3, -1, 2}, Case {-1, 3, 2}, Case {2, 2, 4}, Case {4, 0, 0},
                         Case {-3, 0, 0}}) {
        // A fresh black frame for each case, so that blue 255 can come only from this blend.
        std::vector<uint8_t> frame = frameOf(4, 4, 0, 0, 0);
        blendCursor(cursor.data(), 3, 3, frame.data(), 4, 4, c.x, c.y);
        int blue = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                blue += pixel(frame, 4, x, y)[0] == 255 ? 1 : 0;
        }
        EXPECT_EQ(blue, c.covered) << "cursor at " << c.x << ", " << c.y;
    }
}

} // namespace
