#pragma once
// Geometry shared by the composition, its layers and the preview: preview
// coordinates (layer items, 420 pixels high) and canvas pixels (the composed
// frame). Integer conversions truncate toward zero.

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace scenegeometry {

// Canvas rectangle of a layer's preview geometry under the scale factors
// sx = canvas width / preview width and sy = canvas height / preview height.
// Each side is kept within 32768 pixels.
QRect canvasRectOf(const QRectF& geometry, double sx, double sy);

// The preview size for a canvas: 420 high, the canvas's aspect ratio
// (1280 x 720 gives 746 x 420); 0 x 0 for a zero height.
QSize previewSizeFor(int canvasWidth, int canvasHeight);

// The largest size of the source's aspect ratio that fits the box.
QSizeF fitSize(int sourceWidth, int sourceHeight, const QSizeF& box);

// The preview geometry of a layer that shows a source fitted and centred in
// the canvas. The fit is made in canvas pixels, so that its canvas rectangle
// is the fit itself: a source of the canvas's aspect ratio gets exactly the
// canvas, however the preview's whole-pixel size rounds that ratio.
QRectF fittedGeometry(int sourceWidth, int sourceHeight, const QSize& canvas, const QSizeF& preview);

// The size a picture is kept at: within 1280 x 720, aspect ratio kept
// (1920 x 1080 gives 1280 x 720, 1280 x 800 gives 1152 x 720).
QSize fitWithin(const QSize& size, const QSize& bound);

// A camera layer's rectangle for a new capture size: its height kept, its
// width from the source's aspect ratio, kept inside the bound.
QRectF fitToSourceAspect(const QRectF& rect, const QSizeF& bound, const QSize& source);

// Qt's fuzzy comparison of two scale factors.
bool sameFactor(double a, double b);

} // namespace scenegeometry
