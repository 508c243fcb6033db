#pragma once
// Frame images: PNG strips of sub-frames side by side, cut by 0xFFA200A2 pixels
// in the top row, each sub-frame optionally carrying stretch separators as
// 0xFFFF00FF lines (read in its top row and left column, never drawn).
// Parsed once per pixmap and kept in a small process-wide cache.

#include "viewkit_global.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QRgb>

class QImage;
class QPainter;
class QPixmap;

namespace frameimage {

constexpr QRgb cutColor = 0xFFA200A2;
constexpr QRgb separatorColor = 0xFFFF00FF;

struct SubFrame {
    QRect rect;        // in the image, full height
    QMargins margins;  // stretch margins: the parts before and after the separators
};
using SubFrameList = QList<SubFrame>;

// The sub-frames of an image, uncached (the cache calls it on a miss).
VIEWKIT_EXPORT SubFrameList parseSubFrames(const QImage& image);

// The sub-frames of a pixmap, from the cache; empty for a null pixmap.
VIEWKIT_EXPORT SubFrameList subFrames(const QPixmap& pixmap);
// More than one sub-frame, or one with a stretch margin; count gets the number.
VIEWKIT_EXPORT bool hasStretchInfo(const QPixmap& pixmap, int* count = nullptr);
// Index i is clamped to the sub-frames present; empty results for none.
VIEWKIT_EXPORT QRect subFrameRect(const QPixmap& pixmap, int index);
VIEWKIT_EXPORT QSize naturalSize(const QPixmap& pixmap, int index);
// Nine regions: corners at their own size, edges and middle stretched, the
// separator lines left out.
VIEWKIT_EXPORT void drawSubFrame(QPainter* painter, const QPixmap& pixmap, int index, const QRect& target);

} // namespace frameimage
