// Geometry of the scene and the watermark formula: pure functions.
#include "scenegeometry.h"
#include "watermarkblend.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneGeometry, CanvasRectangleTruncatesEachSide)
{
    // A 160 x 90 layer at (10, 10) in a 746 x 420 preview over a 1280 x 720 canvas.
    const QRect rect = scenegeometry::canvasRectOf(QRectF(10, 10, 160, 90), 1280.0 / 746.0, 720.0 / 420.0);
    EXPECT_EQ(rect, QRect(17, 17, 274, 154));
}

TEST(SceneGeometry, PreviewSizeIs420HighWithTheCanvasAspect)
{
    struct Case {
        int width, height;
        QSize preview;
    };
    const Case cases[] = {
        {1280, 720, {746, 420}}, {640, 360, {746, 420}}, {1024, 576, {746, 420}},
        {1920, 1080, {746, 420}}, {1280, 768, {700, 420}}, {1280, 0, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scenegeometry::previewSizeFor(c.width, c.height), c.preview) << c.width << "x" << c.height;
}

TEST(SceneGeometry, FitSizeFillsTheBoxWithTheSourceAspect)
{
    // 1920 x 1080 in 746 x 420: the box's width, 746 * 1080 / 1920 high.
    EXPECT_EQ(scenegeometry::fitSize(1920, 1080, QSizeF(746, 420)), QSizeF(746, 419.625));
    // 4:3 in a wide box: the box's height.
    EXPECT_EQ(scenegeometry::fitSize(1024, 768, QSizeF(746, 420)), QSizeF(560, 420));
    EXPECT_TRUE(scenegeometry::fitSize(0, 768, QSizeF(746, 420)).isEmpty());
}

// A frame fitted into the canvas lands on whole canvas pixels: one of the
// canvas's aspect covers every row and column of it, whatever the preview's
// whole-pixel width (746 for 16:9) makes of the scale factors.
TEST(SceneGeometry, FittedFrameCoversItsCanvasRectangleExactly)
{
    struct Case {
        QSize frame, canvas;
        QRect expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {1280, 720}, {0, 0, 1280, 720}},  {{1280, 720}, {1280, 720}, {0, 0, 1280, 720}},
        {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}}, {{1280, 720}, {1920, 1080}, {0, 0, 1920, 1080}},
        {{640, 360}, {640, 360}, {0, 0, 640, 360}},       {{1366, 768}, {1366, 768}, {0, 0, 1366, 768}},
        {{1280, 768}, {1280, 768}, {0, 0, 1280, 768}},    {{1024, 768}, {1280, 720}, {160, 0, 960, 720}},
        {{1920, 1080}, {1024, 768}, {0, 96, 1024, 576}},
    };
    for (const Case& c : cases) {
        const QSizeF preview(scenegeometry::previewSizeFor(c.canvas.width(), c.canvas.height()));
        const QRectF geometry = scenegeometry::fittedGeometry(c.frame.width(), c.frame.height(), c.canvas, preview);
        const QRect rect = scenegeometry::canvasRectOf(geometry, c.canvas.width() / preview.width(),
                                                       c.canvas.height() / preview.height());
        EXPECT_EQ(rect, c.expected) << c.frame.width() << "x" << c.frame.height() << " on " << c.canvas.width()
                                    << "x" << c.canvas.height();
    }
    EXPECT_TRUE(scenegeometry::fittedGeometry(1920, 1080, QSize(0, 0), QSizeF(746, 420)).isEmpty());
    EXPECT_TRUE(scenegeometry::fittedGeometry(0, 1080, QSize(1280, 720), QSizeF(746, 420)).isEmpty());
}

TEST(SceneGeometry, PicturesAreKeptWithin1280x720)
{
    const QSize bound(1280, 720);
    EXPECT_EQ(scenegeometry::fitWithin(QSize(1920, 1080), bound), QSize(1280, 720));
    EXPECT_EQ(scenegeometry::fitWithin(QSize(1280, 800), bound), QSize(1152, 720));
    EXPECT_EQ(scenegeometry::fitWithin(QSize(1280, 720), bound), QSize(1280, 720));
    EXPECT_EQ(scenegeometry::fitWithin(QSize(2560, 1280), bound), QSize(1280, 640));
}

TEST(SceneGeometry, FitToSourceAspectKeepsTheHeightAndStaysInside)
{
    const QSizeF bound(746, 420);
    const QRectF rect(100, 50, 200, 150);
    // 4:3 over a 4:3 rectangle: unchanged.
    EXPECT_EQ(scenegeometry::fitToSourceAspect(rect, bound, QSize(640, 480)), rect);
    // Twice as wide: moved left by 100, to x 0.
    EXPECT_EQ(scenegeometry::fitToSourceAspect(rect, bound, QSize(1280, 480)), QRectF(0, 50, 400, 150));
    // Zero sizes leave the rectangle alone.
    EXPECT_EQ(scenegeometry::fitToSourceAspect(rect, bound, QSize(0, 480)), rect);
    EXPECT_EQ(scenegeometry::fitToSourceAspect(rect, QSizeF(0, 420), QSize(640, 480)), rect);
    // Wider than the bound: the bound's width, centred vertically.
    EXPECT_EQ(scenegeometry::fitToSourceAspect(QRectF(0, 0, 100, 400), bound, QSize(1920, 480)),
              QRectF(0, (420 - 186) * 0.5, 746, 186));
    // Pushed back from the right edge.
    EXPECT_EQ(scenegeometry::fitToSourceAspect(QRectF(600, 0, 100, 100), bound, QSize(2, 1)),
              QRectF(546, 0, 200, 100));
}

TEST(WatermarkBlend, FormulaAtItsCorners)
{
    struct Case {
        unsigned s, a, d;
        unsigned expected;
    };
    const Case cases[] = {
        {255, 255, 255, 255},  // opaque white over white: clamped
        {255, 255, 0, 255},    // opaque white over black
        {0, 255, 200, 0},      // opaque black replaces the canvas
        {10, 0, 0, 0},         // transparent: the canvas stays
        {10, 0, 77, 77},
        {10, 0, 255, 255},
        {200, 128, 100, 150},  // (25600 - 12750 + 25500) / 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(watermarkblend::blendByte(c.s, c.a, c.d), c.expected) << c.s << "," << c.a << "," << c.d;
}

TEST(WatermarkBlend, ScaledWithTheCanvasHeight)
{
    const QSize mark(236, 136);
    EXPECT_EQ(watermarkblend::scaledSize(mark, 720), QSize(157, 90));
    EXPECT_EQ(watermarkblend::scaledSize(mark, 1080), QSize(236, 136));
    EXPECT_EQ(watermarkblend::scaledSize(mark, 360), QSize(78, 45));
}

TEST(WatermarkBlend, WritesOnlyInsideTheCanvas)
{
    // A 4 x 2 canvas inside a larger buffer, with a larger opaque mark: the
    // bytes around the canvas stay untouched.
    std::vector<uint8_t> buffer(8 * 4 * 4, 0x11);
    QImage mark(6, 3, QImage::Format_ARGB32);
    mark.fill(qRgba(255, 255, 255, 255));
    watermarkblend::blendInto(buffer.data(), 8 * 4, 4, 2, mark);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t* pixel = &buffer[(y * 8 + x) * 4];
            const bool inside = x < 4 && y < 2;
            EXPECT_EQ(pixel[0], inside ? 255 : 0x11) << x << "," << y;
            EXPECT_EQ(pixel[3], inside ? 255 : 0x11) << x << "," << y;
        }
    }
}

} // namespace
