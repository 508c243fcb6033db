// The canvas's straight copies: rows copied exactly whatever the alignment,
// the padding of both strides left alone, and an unscaled picture clipped at
// every edge of the canvas. Both sizes of copy are run: the small ones go
// through the cache, the large ones round it.

#include "framecanvas.h"
#include "pixelcopy.h"
#include "scenemixtuning.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

namespace {

// Fills the destination before a copy, so that a byte written outside the rows shows up.
constexpr uint8_t kUntouched = 0xA5;
constexpr uint32_t kCanvasBackground = 0xFF102030u;

struct RowCopyCase {
    const char* name;
    size_t rowBytes;
    int rows;
    size_t sourceOffset;       // bytes before the first row: its alignment
    size_t destinationOffset;
    size_t padding;            // bytes after each row in both strides
};

// Puts y above the low 12 bits and x in them, under opaque alpha, so each position has its own
// value while both stay below 4096: (5, 3) gives 0xFF003005. A picture drawn one pixel off
// therefore fails the comparison.
uint32_t pictureValue(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
}

QImage numberedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = pictureValue(x, y);
    }
    return picture;
}

} // namespace

TEST(PixelCopy, CopiesEveryRowAndNothingBeyond)
{
    // The large cases derive their row counts from the threshold, so they stay at or above it in
    // total bytes if the tuning changes. Rows of 7692 bytes are 7680 plus a 12-byte tail.
    const size_t large = scenemix::tuning::kStreamingCopyMinBytes;
    const RowCopyCase cases[] = {
        {"small, aligned", 256, 4, 0, 0, 0},
        {"small, odd offsets and padding", 68, 5, 4, 12, 20},
        {"shorter than one vector", 12, 3, 4, 8, 4},
        {"large, aligned", 7680, static_cast<int>(large / 7680 + 1), 0, 0, 0},
        {"large, destination off by a pixel", 7680, static_cast<int>(large / 7680 + 1), 0, 4, 8},
        {"large, a tail after the last vector", 7692, static_cast<int>(large / 7692 + 2), 8, 12, 4},
        {"one large row", large + 4, 1, 4, 8, 0},
    };
    for (const RowCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ptrdiff_t stride = static_cast<ptrdiff_t>(c.rowBytes + c.padding);
        std::vector<uint8_t> source(c.sourceOffset + stride * c.rows);
        // The i / 251 term breaks the 256-byte period that i * 131 alone would have: bytes 0 and
        // 256 become 0 and 1. Rows taken from the wrong place are thus noticed.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i * 131 + i / 251);
        // The 16 spare bytes catch a write past the last row's padding.
        std::vector<uint8_t> destination(c.destinationOffset + stride * c.rows + 16, kUntouched);

        pixelcopy::copyRows(source.data() + c.sourceOffset, stride, destination.data() + c.destinationOffset, stride,
                            c.rowBytes, c.rows);

        size_t wrong = 0;
        size_t touched = 0;
        for (size_t i = 0; i < destination.size(); ++i) {
            const bool beforeFirstRow = i < c.destinationOffset;
            // Wraps to a huge value before the first row, which is why beforeFirstRow is tested
            // ahead of it.
            const size_t within = i - c.destinationOffset;
            // With rows of 68 bytes, a stride of 88 and an offset of 12, byte 85 lies 73 into its
            // stride and so counts as padding.
            const bool inRow = !beforeFirstRow && within < static_cast<size_t>(stride * c.rows) &&
                               within % static_cast<size_t>(stride) < c.rowBytes;
            // Mismatches are counted and checked once a case, so a bad copy gives one failure
            // instead of one for each byte.
            if (inRow)
                wrong += destination[i] != source[c.sourceOffset + within];
            else
                touched += destination[i] != kUntouched;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(touched, 0u);
    }
}

// Compares every canvas pixel with the picture pixel that belongs there, or with the background
// where the picture doesn't reach, so both a wrong clip and a wrong source offset fail.
TEST(FrameCanvas, UnscaledPictureIsClippedAtEveryEdge)
{
    struct Case {
        const char* name;
        QSize canvas;
        QSize picture;
        QPoint at;
    };
    // Over the top left 27 by 21 pixels stay visible, over the bottom right 24 by 18. At x = -40 a
    // width of 32 ends before column 0, leaving pure background.
    const Case cases[] = {
        {"inside", {64, 48}, {32, 24}, {10, 10}},
        {"over the top left", {64, 48}, {32, 24}, {-5, -3}},
        {"over the bottom right", {64, 48}, {32, 24}, {40, 30}},
        {"wholly off the canvas", {64, 48}, {32, 24}, {-40, 0}},
        {"a frame filling the canvas", {1920, 1080}, {1920, 1080}, {0, 0}},
        {"a frame moved by a pixel and a row", {1920, 1080}, {1920, 1080}, {-1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.canvas, QImage::Format_RGB32);
        image.fill(kCanvasBackground);
        const QImage picture = numberedPicture(c.picture.width(), c.picture.height());
        FrameCanvas canvas(image);

        // The target has the picture's own size, so pixels must arrive exact even though a scale
        // filter is passed.
        canvas.drawScaled(QRect(c.at, c.picture), picture, scenemix::tuning::kCanvasScaleFilter);

        const QRect placed(c.at, c.picture);
        size_t wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Subtracting the position turns canvas into picture coordinates: placed at (-5,
                // -3), canvas pixel (0, 0) must show picture pixel (5, 3).
                const uint32_t expected = placed.contains(x, y) ? pictureValue(x - c.at.x(), y - c.at.y())
                                                                : kCanvasBackground;
                wrong += row[x] != expected;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}
