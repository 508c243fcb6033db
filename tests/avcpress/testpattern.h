#pragma once
// A moving BGRA test picture (top-down, 4 bytes a pixel): a scrolling smooth
// background, a moving box with sharp edges, and flat colour patches that
// stay still so their colours can be checked after decoding.

#include <cstdint>
#include <vector>

namespace avtest {

struct ColourPatch {
    int x, y, size;
    uint8_t r, g, b;
};

class TestPattern {
public:
    TestPattern(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerLine() const { return m_width * 4; }

    // Renders frame `index` into the pattern's own buffer and returns it.
    uint8_t* render(int index);
    uint8_t* pixels() { return m_pixels.data(); }
    const std::vector<ColourPatch>& patches() const { return m_patches; }

private:
    void fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);

    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
    std::vector<ColourPatch> m_patches;
    std::vector<uint8_t> m_redOfColumn;
    std::vector<uint8_t> m_blueOfDiagonal;
};

// PSNR in dB of a decoded picture against the pattern's frame `index`, over
// R, G and B (renders that frame again).
struct DecodedPicture;
double rgbPsnr(TestPattern& pattern, int index, const DecodedPicture& picture);

} // namespace avtest
