/*
 * Draws numbered frames of a test picture and measures how far a decoded picture is from one of
 * them. The constructor sizes the pixel buffer and lays out the patches; each render repaints the
 * whole buffer. A frame depends on its index and the picture size alone, so rgbPsnr can draw it
 * again instead of keeping a copy. All frames share the one buffer: a pointer from an earlier
 * render sees the newest frame.
 */
#include "testpattern.h"

#include "h264decoder.h"

#include <cmath>

namespace avtest {

namespace {

constexpr int kBoxSize = 96;
constexpr int kBoxStepPx = 6;
constexpr int kScrollStepPx = 3;

// 0..255..0 over `period`: smooth, no jumps.
int triangle(int value, int period)
{
    // Adding the period keeps the phase non-negative for the negative values the blue diagonal
    // passes: triangle(-3, 900) has phase 897 and gives 3 * 255 / 450 = 1. The period has to be
    // even, or the peak would exceed 255.
    const int phase = ((value % period) + period) % period;
    const int half = period / 2;
    return (phase < half ? phase : period - phase) * 255 / half;
}

} // namespace

TestPattern::TestPattern(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height * 4)
{
    // Patches on 16-pixel boundaries, so chroma subsampling does not mix
    // them with their surroundings.
    const int size = 64;
    const int y = 32;
    const ColourPatch colours[] = {
        {0, 0, 0, 255, 0, 0},     {0, 0, 0, 0, 255, 0},     {0, 0, 0, 0, 0, 255},
        {0, 0, 0, 255, 255, 255}, {0, 0, 0, 128, 128, 128}, {0, 0, 0, 255, 255, 0},
    };
    int x = 32;
    for (const ColourPatch& c : colours) {
        // A width of 320 holds three patches, at x 32, 128 and 224; the fourth would end at 384.
        if (x + size > width)
            break;
        m_patches.push_back({x, y, size, c.r, c.g, c.b});
        x += size + 32;
    }
}

uint8_t* TestPattern::render(int index)
{
    // Row by row with the per-column parts computed once; rectangles drawn
    // over it.
    const int shift = index * kScrollStepPx;
    std::vector<uint8_t>& red = m_redOfColumn;
    std::vector<uint8_t>& blue = m_blueOfDiagonal;
    red.resize(static_cast<size_t>(m_width));
    blue.resize(static_cast<size_t>(m_width + m_height));
    for (int x = 0; x < m_width; ++x)
        red[static_cast<size_t>(x)] = static_cast<uint8_t>(triangle(x + shift, 512));
    for (int d = 0; d < m_width + m_height; ++d)
        blue[static_cast<size_t>(d)] = static_cast<uint8_t>(triangle(d - shift, 900));
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = m_pixels.data() + static_cast<size_t>(y) * bytesPerLine();
        const auto green = static_cast<uint8_t>(40 + triangle(y + shift / 2, 720) * 3 / 4);
        for (int x = 0; x < m_width; ++x) {
            row[x * 4 + 0] = blue[static_cast<size_t>(x + y)];
            row[x * 4 + 1] = green;
            row[x * 4 + 2] = red[static_cast<size_t>(x)];
            row[x * 4 + 3] = 255;
        }
    }
    // Back and forth, never jumping: a jump could start a new scene in x264.
    const int travel = m_width - kBoxSize;
    // The width must exceed the box's 96. At width 320 the travel is 224: index 37 puts the box at
    // 222, index 38 at 448 - 228 = 220.
    const int step = (index * kBoxStepPx) % (2 * travel);
    const int boxX = step < travel ? step : 2 * travel - step;
    const int boxY = m_height / 2;
    fill(boxX, boxY, kBoxSize, kBoxSize, 16, 16, 16);
    fill(boxX + 8, boxY + 8, kBoxSize - 16, kBoxSize - 16, 235, 235, 235);
    // Drawn last, so the patches keep their colours where the box passes under them.
    for (const ColourPatch& p : m_patches)
        fill(p.x, p.y, p.size, p.size, p.r, p.g, p.b);
    return m_pixels.data();
}

// Clips at the right and bottom edges only, so x0 and y0 must not be negative.
void TestPattern::fill(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    for (int y = y0; y < y0 + h && y < m_height; ++y) {
        uint8_t* pixel = m_pixels.data() + static_cast<size_t>(y) * bytesPerLine() + x0 * 4;
        for (int x = x0; x < x0 + w && x < m_width; ++x, pixel += 4) {
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
        }
    }
}

double rgbPsnr(TestPattern& pattern, int index, const DecodedPicture& picture)
{
    const uint8_t* source = pattern.render(index);
    double squaredError = 0;
    for (int y = 0; y < pattern.height(); ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * pattern.bytesPerLine();
        for (int x = 0; x < pattern.width(); ++x) {
            int decoded[3];
            picture.rgbAt(x, y, decoded);
            const int rgb[3] = {row[x * 4 + 2], row[x * 4 + 1], row[x * 4 + 0]};
            for (int i = 0; i < 3; ++i) {
                const double d = rgb[i] - decoded[i];
                squaredError += d * d;
            }
        }
    }
    const double mse = squaredError / (3.0 * pattern.width() * pattern.height());
    // Identical pictures have no finite PSNR, hence the fixed 99; an error of 1 in every channel
    // gives about 48.1 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace avtest
