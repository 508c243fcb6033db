#pragma once
// A 32-bit BGRA canvas (a composed frame or a scratch picture) and the
// drawing operations of the composition, on libyuv's SIMD rows. Every
// operation clips to the canvas; none allocates.

#include "scenemixtuning.h"

#include <libyuv/scale.h>

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

class FrameCanvas {
public:
    FrameCanvas(uint8_t* bits, int bytesPerLine, int width, int height);
    // The image must be a 32-bit format; it is drawn into in place.
    explicit FrameCanvas(QImage& image);

    int width() const { return m_width; }
    int height() const { return m_height; }
    QRect rect() const { return QRect(0, 0, m_width, m_height); }
    uint8_t* bits() const { return m_bits; }
    int bytesPerLine() const { return m_bytesPerLine; }

    // Fills an area with one pixel value (0xAARRGGBB).
    void fill(const QRect& area, uint32_t argb);
    // Fills all of the canvas except the hole.
    void fillOutside(const QRect& hole, uint32_t argb);

    // Scales a whole top-down BGRA picture into `target`, aspect ratio
    // ignored; only the part of `target` on the canvas is written.
    void drawScaled(const QRect& target, const uint8_t* source, int sourceBytesPerLine, int sourceWidth,
                    int sourceHeight, libyuv::FilterMode filter);
    void drawScaled(const QRect& target, const QImage& source, libyuv::FilterMode filter);

    // An opaque picture with its top-left at `topLeft`, copied, or mixed with
    // the canvas at `opacityPercent` (below the opaque alpha).
    void drawOpaque(const QPoint& topLeft, const QImage& picture,
                    int opacityPercent = scenemix::tuning::kOpaqueAlphaPercent);
    // The same for top-down BGRA pixels of `size` with rows `stride` bytes apart.
    void drawOpaque(const QPoint& topLeft, const uint8_t* pixels, int stride, const QSize& size,
                    int opacityPercent = scenemix::tuning::kOpaqueAlphaPercent);
    // A premultiplied picture drawn over the canvas (source over).
    void drawPremultiplied(const QPoint& topLeft, const QImage& picture);

private:
    uint8_t* pixelAt(int x, int y) const;
    // The part of a picture of `size` placed at `topLeft` that lies on the
    // canvas, in canvas coordinates; empty when none.
    QRect visiblePart(const QPoint& topLeft, const QSize& size) const;

    uint8_t* m_bits;
    int m_bytesPerLine;
    int m_width;
    int m_height;
};
