/*
 * Converts between preview coordinates and canvas pixels, and fits pictures into boxes with their
 * aspect ratio kept. The functions work on their arguments alone and share no state.
 * fittedGeometry() and canvasRectOf() are counterparts: the first divides out the scale that the
 * second multiplies back in, and the second's slack absorbs the rounding error left between them.
 */
#include "scenegeometry.h"

#include "scenemixtuning.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace scenegeometry {

namespace {

int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Canvas coordinates stay within libyuv's 32768-pixel limit, whatever a
// scene file says (and never overflow an int).
constexpr double kCanvasLimit = 32768.0;
// A scaled value this close to a whole pixel is that pixel: 746 x (1920 /
// 746) is 1920 in exact arithmetic, and must not truncate to 1919.
constexpr double kWholePixelSlack = 1e-6;

int canvasCoordinate(double value, double low)
{
    // Clamped before the cast, because converting a double outside int's range is undefined. The
    // slack takes the value's sign, so it pushes away from zero: 1919.9999999 becomes 1920 and
    // -1919.9999999 becomes -1920.
    const double clamped = std::clamp(value, low, kCanvasLimit);
    return truncated(clamped + std::copysign(kWholePixelSlack, clamped));
}

} // namespace

QRect canvasRectOf(const QRectF& geometry, double sx, double sy)
{
    // A position may be negative, for a layer that starts left of or above the canvas; a width or
    // height stops at 0.
    return QRect(canvasCoordinate(geometry.x() * sx, -kCanvasLimit), canvasCoordinate(geometry.y() * sy, -kCanvasLimit),
                 canvasCoordinate(geometry.width() * sx, 0.0), canvasCoordinate(geometry.height() * sy, 0.0));
}

QSize previewSizeFor(int canvasWidth, int canvasHeight)
{
    if (canvasHeight == 0)
        return QSize(0, 0);
    const double width = static_cast<double>(canvasWidth) / canvasHeight * scenemix::tuning::kPreviewHeight;
    return QSize(truncated(width), static_cast<int>(scenemix::tuning::kPreviewHeight));
}

QSizeF fitSize(int sourceWidth, int sourceHeight, const QSizeF& box)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || box.height() <= 0.0)
        return {};
    const double sourceRatio = static_cast<double>(sourceWidth) / sourceHeight;
    // A box at least as wide in proportion as the source is filled in height: 640 x 480 in 1280 x
    // 720 gives 960 x 720. Otherwise the width is the limit.
    if (box.width() / box.height() >= sourceRatio)
        return QSizeF(box.height() * sourceWidth / sourceHeight, box.height());
    return QSizeF(box.width(), box.width() * sourceHeight / sourceWidth);
}

QRectF fittedGeometry(int sourceWidth, int sourceHeight, const QSize& canvas, const QSizeF& preview)
{
    if (canvas.width() <= 0 || canvas.height() <= 0 || preview.width() <= 0.0 || preview.height() <= 0.0)
        return {};
    const QSizeF canvasBox(canvas);
    const QSizeF fitted = fitSize(sourceWidth, sourceHeight, canvasBox);
    if (fitted.isEmpty())
        return {};
    // Centred on whole canvas pixels, then expressed in preview coordinates.
    const double left = std::floor((canvasBox.width() - fitted.width()) * 0.5);
    const double top = std::floor((canvasBox.height() - fitted.height()) * 0.5);
    // For that 960 x 720 fit on a 746 x 420 preview, left is 160 and becomes 160 * 746 / 1280 =
    // 93.25, which canvasRectOf() turns back into 160.
    const double toPreviewX = preview.width() / canvasBox.width();
    const double toPreviewY = preview.height() / canvasBox.height();
    return QRectF(left * toPreviewX, top * toPreviewY, std::floor(fitted.width()) * toPreviewX,
                  std::floor(fitted.height()) * toPreviewY);
}

QSize fitWithin(const QSize& size, const QSize& bound)
{
    if (size.height() <= 0 || size.width() <= 0)
        return size;
    const double ratio = static_cast<double>(size.width()) / size.height();
    int width = size.width();
    int height = size.height();
    // Width first, then height on the result: 1920 x 1200 within 1280 x 720 becomes 1280 x 800,
    // then 1152 x 720. The second step only narrows the picture, so the width still fits.
    if (width > bound.width()) {
        width = bound.width();
        height = truncated(width / ratio);
    }
    if (height > bound.height()) {
        height = bound.height();
        width = truncated(height * ratio);
    }
    return QSize(width, height);
}

QRectF fitToSourceAspect(const QRectF& rect, const QSizeF& bound, const QSize& source)
{
    if (source.width() == 0 || source.height() == 0 || bound.width() == 0.0 || bound.height() == 0.0)
        return rect;
    const double ratio = static_cast<double>(source.width()) / source.height();
    QRectF fitted(rect.x(), rect.y(), rect.height() * ratio, rect.height());
    // Too wide at the old height: the rectangle takes the bound's full width and is centred
    // vertically, and its old position is dropped.
    if (bound.width() < fitted.width()) {
        const int height = truncated(bound.width() / ratio);
        return QRectF(0.0, (bound.height() - height) * 0.5, bound.width(), height);
    }
    // Keep the old centre line, then stay inside the bound.
    fitted.translate(-truncated((fitted.width() - rect.width()) * 0.5), 0.0);
    if (fitted.x() < 0.0)
        fitted.translate(-fitted.x(), 0.0);
    else if (fitted.x() + fitted.width() > bound.width())
        fitted.translate(-truncated(fitted.x() + fitted.width() - bound.width()), 0.0);
    return fitted;
}

bool sameFactor(double a, double b)
{
    // The tolerance is relative to the operands, so zero matches only zero.
    return qFuzzyCompare(a, b);
}

} // namespace scenegeometry
