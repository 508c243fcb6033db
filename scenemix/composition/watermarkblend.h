#pragma once
// The watermark's blend into a composed frame, with the engine's exact
// integer formula.

#include <QImage>

#include <cstdint>

namespace watermarkblend {

// One colour byte: s the watermark's, a its alpha, d the canvas's.
// min(255, (s*a - floor(a*d*255/256) + d*255) / 255).
inline uint8_t blendByte(unsigned s, unsigned a, unsigned d)
{
    const unsigned value = (s * a - (a * d * 255u) / 256u + d * 255u) / 255u;
    return static_cast<uint8_t>(value > 255u ? 255u : value);
}

// The watermark's size on a canvas `canvasHeight` lines high: scaled by
// canvasHeight / 1080, truncated.
QSize scaledSize(const QSize& watermark, int canvasHeight);

// Blends `mark` (Format_ARGB32, not premultiplied) into the canvas with its
// top-left at (0, 0); only pixels inside canvasWidth x canvasHeight change,
// and each gets an alpha byte of 255.
void blendInto(uint8_t* canvas, int bytesPerLine, int canvasWidth, int canvasHeight, const QImage& mark);

} // namespace watermarkblend
