/*
 * Converts between preview and canvas coordinates and fits sizes into bounds while keeping an
 * aspect ratio. The functions hold no state, and where they produce whole pixels they cut toward
 * zero instead of rounding.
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

// The clamp comes before the conversion, since converting a double outside int's range is
// undefined. A value of 40000 becomes 32768, and -5.7 becomes -5.
int canvasCoordinate(double value, double low)
{
    return truncated(std::clamp(value, low, kCanvasLimit));
}

} // namespace

// Each edge is scaled on its own: x 100.5 at a factor of 1.5 is 150.75 and gives 150. Negative
// widths and heights become 0, while positions may be negative.
QRect canvasRectOf(const QRectF& geometry, double sx, double sy)
{
    return QRect(canvasCoordinate(geometry.x() * sx, -kCanvasLimit), canvasCoordinate(geometry.y() * sy, -kCanvasLimit),
                 canvasCoordinate(geometry.width() * sx, 0.0), canvasCoordinate(geometry.height() * sy, 0.0));
}

QSize previewSizeFor(int canvasWidth, int canvasHeight)
{
    if (canvasHeight == 0)
        return QSize(0, 0);
    const double width = static_cast<double>(canvasWidth) / canvasHeight * scenemixtuning::kPreviewHeight;
    return QSize(truncated(width), static_cast<int>(scenemixtuning::kPreviewHeight));
}

// The largest size of the source's aspect inside the box; it may enlarge. 1920 x 1080 in 800 x 600
// is limited by the width and gives 800 x 450. Unusable input gives an invalid size, which isEmpty
// reports.
QSizeF fitSize(int sourceWidth, int sourceHeight, const QSizeF& box)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || box.height() <= 0.0)
        return {};
    const double sourceRatio = static_cast<double>(sourceWidth) / sourceHeight;
    if (box.width() / box.height() >= sourceRatio)
        return QSizeF(box.height() * sourceWidth / sourceHeight, box.height());
    return QSizeF(box.width(), box.width() * sourceHeight / sourceWidth);
}

// Only shrinks. The height is checked after the width step has changed it: 3000 x 3000 within 1920
// x 1080 first becomes 1920 x 1920, then 1080 x 1080.
QSize fitWithin(const QSize& size, const QSize& bound)
{
    if (size.height() <= 0 || size.width() <= 0)
        return size;
    const double ratio = static_cast<double>(size.width()) / size.height();
    int width = size.width();
    int height = size.height();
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

// Keeps the height and derives the width. With a 16:9 source, a rectangle 400 x 300 at x 100
// becomes 533.3 wide and moves left by 66 to x 34. In a bound of 500 x 400 that is too wide, so it
// becomes 500 x 281 at y 59.5.
QRectF fitToSourceAspect(const QRectF& rect, const QSizeF& bound, const QSize& source)
{
    if (source.width() == 0 || source.height() == 0 || bound.width() == 0.0 || bound.height() == 0.0)
        return rect;
    const double ratio = static_cast<double>(source.width()) / source.height();
    QRectF fitted(rect.x(), rect.y(), rect.height() * ratio, rect.height());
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
    return qFuzzyCompare(a, b);
}

} // namespace scenegeometry
