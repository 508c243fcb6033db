/*
 * Checks how a camera picture becomes 32-bit pixels for display. Each case sets up a
 * CameraPixelConverter for one of two paths, packed 24-bit or YUY2, and then converts from a raw
 * pointer into a buffer the case has sized itself. Results are compared with test patterns or with
 * colours worked out from a formula. Setup has to succeed before a conversion does anything, and
 * contextBuilds() shows when a setup made a new scaler context. The last cases take away the
 * library or pass bad arguments, and expect a refusal that leaves the output as it was.
 */
#include "camerapixelconverter.h"

#include "testpattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using lensgrab::CameraPixelFormat;
using lensgrabtest::Rgb;

constexpr uint8_t kOpaque = 255;

// The channels are int so that failure messages print numbers; uint8_t values would be streamed as
// characters.
struct Bgra {
    int b, g, r, a;
};

// Rows must be tightly packed at four bytes per pixel, and x and y are not checked. In a 320x240
// picture, pixel 319,239 starts at (239 * 320 + 319) * 4 = 307196, the last four of 307200 bytes.
Bgra pixelAt(const std::vector<uint8_t>& picture, int width, int x, int y)
{
    const uint8_t* at = &picture[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {at[0], at[1], at[2], at[3]};
}

// The tolerance applies to the colours only. Alpha has to be exactly 255, however lossy the
// conversion is.
void expectNear(const Bgra& got, const Rgb& want, int tolerance, const std::string& where)
{
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << where << " blue " << got.b << " vs " << want.b;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << where << " green " << got.g << " vs " << want.g;
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << where << " red " << got.r << " vs " << want.r;
    EXPECT_EQ(got.a, kOpaque) << where;
}

// Quadrant centres: far from every edge the scaler could blur.
void expectPattern(const std::vector<uint8_t>& picture, int width, int height, int tolerance)
{
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            // The product is taken before the halving, so a width of 320 gives x = 80 and 240, and
            // a height of 240 gives y = 60 and 180.
            const int x = width / 4 + qx * width / 2;
            const int y = height / 4 + qy * height / 2;
            expectNear(pixelAt(picture, width, x, y), lensgrabtest::patternColourAt(x, y, width, height), tolerance,
                       "quadrant " + std::to_string(qx) + "," + std::to_string(qy));
        }
    }
}

TEST(CameraPixelConverter, FormatCodesNameTodaysPixelFormats)
{
    // The engine's codes, not the old library's numbers (28 is BGRA today).
    EXPECT_EQ(CameraPixelConverter::pixelFormatOf(0), AV_PIX_FMT_RGB24);
    EXPECT_EQ(CameraPixelConverter::pixelFormatOf(1), AV_PIX_FMT_BGR24);
    EXPECT_EQ(CameraPixelConverter::pixelFormatOf(2), AV_PIX_FMT_BGRA);
    EXPECT_EQ(CameraPixelConverter::pixelFormatOf(3), AV_PIX_FMT_RGBA);
    // Code 6 means the same format as code 2.
    EXPECT_EQ(CameraPixelConverter::pixelFormatOf(6), AV_PIX_FMT_BGRA);
    // An unknown code, negative ones included, has to give AV_PIX_FMT_NONE, which lets a setup
    // refuse it.
    EXPECT_EQ(CameraPixelConverter::pixelFormatOf(7), AV_PIX_FMT_NONE);
    EXPECT_EQ(CameraPixelConverter::pixelFormatOf(-1), AV_PIX_FMT_NONE);
}

// A bottom-up B,G,R picture comes out top-down with exact B,G,R,A bytes,
// whether declared as the engine always did (RGB24 written as RGBA, so the
// bytes pass in their order) or as what it is (BGR24 to BGRA).
TEST(CameraPixelConverter, BottomUpPackedPictureComesOutTopDownExactly)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    const std::string picture = lensgrabtest::bottomUpCornerPicture(kWidth, kHeight);
    struct Case {
        int srcCode;
        int dstCode;
    };
    for (const Case& c : {Case{CameraPixelConverter::kCodeRgb24, CameraPixelConverter::kCodeRgba},
                          Case{CameraPixelConverter::kCodeBgr24, CameraPixelConverter::kCodeBgra}}) {
        SCOPED_TRACE("codes " + std::to_string(c.srcCode) + " -> " + std::to_string(c.dstCode));
        // A new converter for each pair of codes, so that a context left from the first pair
        // cannot serve the second.
        CameraPixelConverter converter;
        ASSERT_TRUE(converter.isLoaded());
        // The strides are in bytes: 320 * 3 = 960 going in and 320 * 4 = 1280 coming out.
        ASSERT_TRUE(converter.setupPacked(kWidth, kHeight, kWidth, kHeight, kWidth * 3, kWidth * 4, c.srcCode,
                                          c.dstCode));
        std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
        // The last argument says that the source is stored bottom row first, so the rows are
        // turned over on the way.
        ASSERT_TRUE(converter.convertPacked(reinterpret_cast<const uint8_t*>(picture.data()), out.data(), true));
        // The corners run top left, top right, bottom left, bottom right. The sizes are equal and
        // bytes are only moved, so the tolerance below can be 0.
        const int xs[4] = {0, kWidth - 1, 0, kWidth - 1};
        const int ys[4] = {0, 0, kHeight - 1, kHeight - 1};
        for (int corner = 0; corner < 4; ++corner)
            expectNear(pixelAt(out, kWidth, xs[corner], ys[corner]), lensgrabtest::cornerColour(corner), 0,
                       "corner " + std::to_string(corner));
    }
}

TEST(CameraPixelConverter, YuyvPatchesConvertAndScaleToBgra)
{
    constexpr int kSrcWidth = 640;
    constexpr int kSrcHeight = 480;
    const std::string sample = lensgrabtest::patternSample(CameraPixelFormat::Yuyv, kSrcWidth, kSrcHeight);
    // convertYuy2 takes no length, so the sample has to be proved whole before its bare pointer is
    // passed on: 640 * 2 * 480 = 614400 bytes.
    ASSERT_EQ(sample.size(), size_t(kSrcWidth) * 2 * kSrcHeight);  // rows of 1280 bytes
    struct Size {
        int width, height;
    };
    // A smaller picture, one of equal size, and a larger one whose shape changes from 4:3 to 16:9.
    for (const Size& out : {Size{320, 240}, Size{640, 480}, Size{1280, 720}}) {
        SCOPED_TRACE(std::to_string(out.width) + "x" + std::to_string(out.height));
        CameraPixelConverter converter;
        ASSERT_TRUE(converter.setupYuy2(kSrcWidth, kSrcHeight, out.width, out.height, out.width * 4,
                                        CameraPixelConverter::kCodeBgra));
        std::vector<uint8_t> picture(size_t(out.width) * out.height * 4);
        ASSERT_TRUE(converter.convertYuy2(reinterpret_cast<const uint8_t*>(sample.data()), picture.data()));
        expectPattern(picture, out.width, out.height, 3);
    }
}

// YUYV at the display size needs no scaler: it is converted straight, with
// no swscale context, every pixel (the last row and column too) the BT.601
// limited-range colour of its own Y and its pair's U and V.
TEST(CameraPixelConverter, UnscaledYuyvIsConvertedStraightToBt601Colours)
{
    constexpr int kWidth = 640;
    constexpr int kHeight = 360;
    constexpr int kStride = kWidth * 4 + 16;  // rows may be longer than the picture
    std::string sample(size_t(kWidth) * 2 * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; x += 2) {
            // Two neighbouring pixels share four bytes, Y U Y V, so x moves in twos and the pair
            // starts at two bytes per pixel.
            char* at = &sample[(size_t(y) * kWidth + size_t(x)) * 2];
            // The remainders keep Y within 16 to 235 and U and V within 16 to 240, the limited
            // range. The multipliers differ, so swapped bytes or a shifted row change the colours.
            at[0] = char(16 + (x * 7 + y * 13) % 220);
            at[1] = char(16 + (x * 3 + y * 17) % 225);
            at[2] = char(16 + (x * 11 + y * 5 + 3) % 220);
            at[3] = char(16 + (x * 19 + y * 2) % 225);
        }
    }
    CameraPixelConverter converter;
    ASSERT_TRUE(converter.setupYuy2(kWidth, kHeight, kWidth, kHeight, kStride, CameraPixelConverter::kCodeBgra));
    // Equal sizes take the direct path, so the setup has built no context.
    EXPECT_EQ(converter.contextBuilds(), 0);
    // The filler byte makes a write beyond the end of a row visible.
    std::vector<uint8_t> picture(size_t(kStride) * kHeight, 0xab);
    ASSERT_TRUE(converter.convertYuy2(reinterpret_cast<const uint8_t*>(sample.data()), picture.data()));

    // Rounds and then clamps as the output bytes must: Y = 235 with U = 240 gives a blue of about
    // 481, which becomes 255.
    const auto channel = [](double value) { return std::clamp(int(std::lround(value)), 0, 255); };
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // x & ~1 goes back to the even pixel that starts the pair, so x = 5 reads the pair at
            // 4. The odd pixel takes its Y from the third byte and shares U and V.
            const auto* pair = reinterpret_cast<const uint8_t*>(&sample[(size_t(y) * kWidth + size_t(x & ~1)) * 2]);
            const double luma = 1.164 * ((x % 2 ? pair[2] : pair[0]) - 16);
            const double u = pair[1] - 128;
            const double v = pair[3] - 128;
            // Blue, green, red, in the order of the output bytes.
            const int want[3] = {channel(luma + 2.018 * u), channel(luma - 0.391 * u - 0.813 * v),
                                 channel(luma + 1.596 * v)};
            const uint8_t* got = &picture[size_t(y) * kStride + size_t(x) * 4];
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(got[c] - want[c]));
            ASSERT_EQ(got[3], kOpaque) << x << "," << y;
        }
        // The bytes past the picture's row are left alone.
        ASSERT_EQ(picture[size_t(y) * kStride + kWidth * 4], 0xab) << "row " << y;
    }
    // The largest error is checked once at the end, so a wrong formula gives one failure rather
    // than one for each channel.
    EXPECT_LE(worst, 3);
}

TEST(CameraPixelConverter, KeepsItsContextUntilSomethingChanges)
{
    CameraPixelConverter converter;
    ASSERT_TRUE(converter.setupYuy2(640, 480, 320, 240, 1280, CameraPixelConverter::kCodeBgra));
    ASSERT_TRUE(converter.setupYuy2(640, 480, 320, 240, 1280, CameraPixelConverter::kCodeBgra));
    // The second setup had the same arguments, so it kept the first context.
    EXPECT_EQ(converter.contextBuilds(), 1);

    ASSERT_TRUE(converter.setupYuy2(640, 480, 640, 360, 2560, CameraPixelConverter::kCodeBgra));
    EXPECT_EQ(converter.contextBuilds(), 2);
    // Same sizes, other format: a context for the old format would garble the colours.
    ASSERT_TRUE(converter.setupYuy2(640, 480, 640, 360, 2560, CameraPixelConverter::kCodeRgba));
    EXPECT_EQ(converter.contextBuilds(), 3);
    // Same sizes, other path.
    ASSERT_TRUE(converter.setupPacked(640, 480, 640, 480, 1280, 2560, CameraPixelConverter::kCodeRgb24,
                                      CameraPixelConverter::kCodeRgba));
    EXPECT_EQ(converter.contextBuilds(), 4);

    // Freeing also ends the setup: the conversion below is refused until setupPacked has run
    // again.
    converter.freeContext();
    std::vector<uint8_t> out(640 * 480 * 4);
    const std::vector<uint8_t> in(640 * 480 * 3);
    EXPECT_FALSE(converter.convertPacked(in.data(), out.data(), false));
    ASSERT_TRUE(converter.setupPacked(640, 480, 640, 480, 1280, 2560, CameraPixelConverter::kCodeRgb24,
                                      CameraPixelConverter::kCodeRgba));
    // The arguments equal those of the fourth build, yet a new context is needed because the old
    // one was freed.
    EXPECT_EQ(converter.contextBuilds(), 5);
}

TEST(CameraPixelConverter, WithoutTheLibraryNothingIsConverted)
{
    // The constructor takes the name of the library to load; with a name that cannot be found, the
    // object still exists but refuses its work.
    CameraPixelConverter converter("libswscale-absent.so.0");
    EXPECT_FALSE(converter.isLoaded());
    EXPECT_FALSE(converter.setupYuy2(640, 480, 320, 240, 1280, CameraPixelConverter::kCodeBgra));
    EXPECT_FALSE(converter.setupPacked(64, 48, 64, 48, 192, 256, 0, 3));
    const std::vector<uint8_t> in(64 * 48 * 3, 0x10);
    std::vector<uint8_t> out(64 * 48 * 4, 0xab);
    EXPECT_FALSE(converter.convertPacked(in.data(), out.data(), true));
    EXPECT_FALSE(converter.convertYuy2(in.data(), out.data()));
    // The whole buffer is compared, since a refused conversion must not write even part of a
    // picture.
    EXPECT_EQ(out, std::vector<uint8_t>(64 * 48 * 4, 0xab));
    EXPECT_EQ(converter.contextBuilds(), 0);
}

TEST(CameraPixelConverter, RefusedContextConvertsNothing)
{
    CameraPixelConverter converter;
    // A source without width or height is refused at setup.
    EXPECT_FALSE(converter.setupPacked(0, 0, 640, 480, 0, 2560, CameraPixelConverter::kCodeRgb24,
                                       CameraPixelConverter::kCodeBgra));
    // The sizes and strides fit here, which leaves the unknown source code 9 as the reason for the
    // refusal.
    EXPECT_FALSE(converter.setupPacked(64, 48, 64, 48, 192, 256, 9, CameraPixelConverter::kCodeBgra));
    const std::vector<uint8_t> in(64 * 48 * 3);
    std::vector<uint8_t> out(64 * 48 * 4, 0xab);
    // Neither setup succeeded, so there is nothing to convert with.
    EXPECT_FALSE(converter.convertPacked(in.data(), out.data(), false));
    EXPECT_EQ(out[0], 0xab);
}

} // namespace
