#pragma once
// PNG files of one flat colour in any layout a PNG may have (bit depth,
// colour type, Adam7 interlace), written at test time in a blink however
// many pixels they hold: identical rows are compressed once and their
// compressed bytes repeated, which a full flush of the compressor allows.

#include <cstdint>
#include <string>

namespace scenetest {

struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 8;       // bits a sample: 1, 2, 4, 8 or 16
    uint8_t colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
};

// Writes the picture to `path`; false when it could not. Its pixels are
// the same bytes throughout (a palette of one mid blue for type 3).
bool writeFlatPng(const std::string& path, const PngLayout& layout);

} // namespace scenetest
