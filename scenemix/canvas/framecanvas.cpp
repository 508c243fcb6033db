/*
 * Fills rectangles and draws 32-bit pictures straight into a pixel buffer that belongs to the
 * caller, with no drawing state kept between calls. The QImage overloads check the pixel layout
 * and pass raw pointers on. Each draw is first cut to the canvas, and an empty cut ends it. What
 * remains is turned into addresses and handed to libyuv or to a plain row copy, and scaling falls
 * back to that copy when the sizes already match.
 */
#include "framecanvas.h"

#include "pixelcopy.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <algorithm>

namespace {

// libyuv's interpolation weight of the second picture: 0..255 for 0..100 %.
int interpolationWeight(int opacityPercent)
{
    // With an opaque mark of 100, 50 gives 128, while 100 would give 256, one past the range,
    // hence the clamp.
    return std::clamp(opacityPercent * 256 / scenemix::tuning::kOpaqueAlphaPercent, 0, 255);
}

} // namespace

// A null buffer gets size 0 x 0 whatever was passed, so there is no area to draw on.
FrameCanvas::FrameCanvas(uint8_t* bits, int bytesPerLine, int width, int height)
    : m_bits(bits), m_bytesPerLine(bytesPerLine), m_width(bits ? width : 0), m_height(bits ? height : 0)
{
}

// The pointer is taken once, so the image must outlive the canvas and keep its pixel memory. Other
// depths give an empty canvas, as the drawing assumes 4 bytes per pixel.
FrameCanvas::FrameCanvas(QImage& image)
    : FrameCanvas(image.depth() == 32 ? image.bits() : nullptr, static_cast<int>(image.bytesPerLine()),
                  image.width(), image.height())
{
}

uint8_t* FrameCanvas::pixelAt(int x, int y) const
{
    // Not range-checked: callers pass a corner of an already clipped area. Widening before the
    // multiplication keeps large offsets from overflowing int.
    return m_bits + static_cast<ptrdiff_t>(y) * m_bytesPerLine + static_cast<ptrdiff_t>(x) * 4;
}

QRect FrameCanvas::visiblePart(const QPoint& topLeft, const QSize& size) const
{
    return QRect(topLeft, size).intersected(rect());
}

void FrameCanvas::fill(const QRect& area, uint32_t argb)
{
    const QRect part = area.intersected(rect());
    if (part.isEmpty())
        return;
    libyuv::ARGBRect(m_bits, m_bytesPerLine, part.x(), part.y(), part.width(), part.height(), argb);
}

// Up to four bands that never overlap: top and bottom span the full width, left and right just the
// hole's height. QRect's bottom() is the last row inside, hence the + 1: a hole at y 10, 40 high,
// on an 80-high canvas ends at row 49, so the lower band starts at 50 and is 30 high.
void FrameCanvas::fillOutside(const QRect& hole, uint32_t argb)
{
    const QRect inside = hole.intersected(rect());
    if (inside.isEmpty()) {
        fill(rect(), argb);
        return;
    }
    fill(QRect(0, 0, m_width, inside.top()), argb);
    fill(QRect(0, inside.bottom() + 1, m_width, m_height - inside.bottom() - 1), argb);
    fill(QRect(0, inside.top(), inside.left(), inside.height()), argb);
    fill(QRect(inside.right() + 1, inside.top(), m_width - inside.right() - 1, inside.height()), argb);
}

void FrameCanvas::drawScaled(const QRect& target, const uint8_t* source, int sourceBytesPerLine, int sourceWidth,
                             int sourceHeight, libyuv::FilterMode filter)
{
    if (!source || sourceWidth <= 0 || sourceHeight <= 0 || target.isEmpty())
        return;
    const QRect part = target.intersected(rect());
    if (part.isEmpty())
        return;
    if (sourceWidth == target.width() && sourceHeight == target.height()) {
        // Nothing to scale, as for a desktop as large as the canvas.
        drawOpaque(target.topLeft(), source, sourceBytesPerLine, target.size());
        return;
    }
    if (part == target) {
        libyuv::ARGBScale(source, sourceBytesPerLine, sourceWidth, sourceHeight, pixelAt(target.x(), target.y()),
                          m_bytesPerLine, target.width(), target.height(), filter);
        return;
    }
    // libyuv addresses the clipped destination from the whole target's
    // origin, which may lie off the canvas; only `part` is written.
    uint8_t* origin = m_bits + static_cast<ptrdiff_t>(target.y()) * m_bytesPerLine + static_cast<ptrdiff_t>(target.x()) * 4;
    // The scale follows the whole target, so clipping doesn't shift or stretch the picture. A
    // target 1000 wide at x -200 on an 800-wide canvas gives clip x 200, width 800.
    libyuv::ARGBScaleClip(source, sourceBytesPerLine, sourceWidth, sourceHeight, origin, m_bytesPerLine,
                          target.width(), target.height(), part.x() - target.x(), part.y() - target.y(),
                          part.width(), part.height(), filter);
}

void FrameCanvas::drawScaled(const QRect& target, const QImage& source, libyuv::FilterMode filter)
{
    if (source.depth() != 32)
        return;
    drawScaled(target, source.constBits(), static_cast<int>(source.bytesPerLine()), source.width(), source.height(),
               filter);
}

void FrameCanvas::drawOpaque(const QPoint& topLeft, const QImage& picture, int opacityPercent)
{
    if (picture.depth() != 32)
        return;
    drawOpaque(topLeft, picture.constBits(), static_cast<int>(picture.bytesPerLine()), picture.size(),
               opacityPercent);
}

void FrameCanvas::drawOpaque(const QPoint& topLeft, const uint8_t* pixels, int stride, const QSize& size,
                             int opacityPercent)
{
    if (!pixels || opacityPercent <= 0)
        return;
    const QRect part = visiblePart(topLeft, size);
    if (part.isEmpty())
        return;
    // Skips what was cut off at the left and top: a picture at x -30 starts 30 pixels, or 120
    // bytes, into each row.
    const uint8_t* source = pixels + static_cast<ptrdiff_t>(part.y() - topLeft.y()) * stride +
                            static_cast<ptrdiff_t>(part.x() - topLeft.x()) * 4;
    uint8_t* destination = pixelAt(part.x(), part.y());
    if (opacityPercent >= scenemix::tuning::kOpaqueAlphaPercent) {
        pixelcopy::copyRows(source, stride, destination, m_bytesPerLine, static_cast<size_t>(part.width()) * 4,
                            part.height());
        return;
    }
    // The canvas is both first input and output; the weight applies to the picture, evenly over
    // all its pixels.
    libyuv::ARGBInterpolate(destination, m_bytesPerLine, source, stride, destination, m_bytesPerLine, part.width(),
                            part.height(), interpolationWeight(opacityPercent));
}

void FrameCanvas::drawPremultiplied(const QPoint& topLeft, const QImage& picture)
{
    // Stricter than a depth check: ARGBBlend adds the source colour unscaled, so straight alpha
    // would come out too bright.
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRect part = visiblePart(topLeft, picture.size());
    if (part.isEmpty())
        return;
    const int stride = static_cast<int>(picture.bytesPerLine());
    const uint8_t* source = picture.constBits() + static_cast<ptrdiff_t>(part.y() - topLeft.y()) * stride +
                            static_cast<ptrdiff_t>(part.x() - topLeft.x()) * 4;
    uint8_t* destination = pixelAt(part.x(), part.y());
    libyuv::ARGBBlend(source, stride, destination, m_bytesPerLine, destination, m_bytesPerLine, part.width(),
                      part.height());
}
