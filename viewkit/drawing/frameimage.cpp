/*
 * Finds marker pixels in images and draws the images by them. Pixels of the cut colour in the top
 * row split an image into sub-frames; within one, separator pixels along the top row and left
 * column set the margins that are not stretched. Parsing works on ARGB32 pixels and its result is
 * cached per pixmap, so size queries and drawing can share one parse. Indexes are clamped, so one
 * that is too large means the last sub-frame.
 */
#include "frameimage.h"

#include "viewkittuning.h"

#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace frameimage {

namespace {

// What a marker colour reads back as once it has been stored in an image of
// the given format: images are compared after conversion to ARGB32, so a
// lossy format (RGB565, indexed, ...) still finds its markers.
struct FormatMarkers {
    QRgb cut = cutColor;
    QRgb separator = separatorColor;
};

FormatMarkers markersFor(QImage::Format format)
{
    static std::array<bool, QImage::NImageFormats> known{};
    static std::array<FormatMarkers, QImage::NImageFormats> table{};
    const int index = int(format);
    // Formats outside the table are compared with the exact colours.
    if (index <= QImage::Format_Invalid || index >= QImage::NImageFormats)
        return FormatMarkers();
    // Filled on the first use of each format, by storing both colours in a 2 x 1 image and reading
    // them back.
    if (!known[index]) {
        QImage pair(2, 1, QImage::Format_ARGB32);
        pair.setPixel(0, 0, cutColor);
        pair.setPixel(1, 0, separatorColor);
        const QImage back = pair.convertToFormat(format).convertToFormat(QImage::Format_ARGB32);
        table[index] = {back.pixel(0, 0), back.pixel(1, 0)};
        known[index] = true;
    }
    return table[index];
}

// Margins are the distances from the edges to the separators, without the separator pixels. For
// columns 0 to 29 with separators at 10 and 19, left is 10 and right is 29 - 19 = 10. A single
// separator sets only the left or top margin, and those after the second are ignored. One in the
// corner pixel counts as the first of both scans with a margin of 0, which allows a right or
// bottom margin alone.
QMargins readMargins(const QImage& argb, const QRect& r, QRgb separator)
{
    if (r.isEmpty())
        return QMargins();
    const QRgb* top = reinterpret_cast<const QRgb*>(argb.constScanLine(r.top()));
    int x1 = -1, x2 = -1;
    for (int x = r.left(); x <= r.right(); ++x) {
        if (top[x] != separator)
            continue;
        if (x1 < 0) {
            x1 = x;
        } else {
            x2 = x;
            break;
        }
    }
    int y1 = -1, y2 = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        if (reinterpret_cast<const QRgb*>(argb.constScanLine(y))[r.left()] != separator)
            continue;
        if (y1 < 0) {
            y1 = y;
        } else {
            y2 = y;
            break;
        }
    }
    return QMargins(x1 < 0 ? 0 : x1 - r.left(), y1 < 0 ? 0 : y1 - r.top(), x2 < 0 ? 0 : r.right() - x2,
                    y2 < 0 ? 0 : r.bottom() - y2);
}

using ParseCache = QCache<qint64, SubFrameList>;

// The limit counts sub-frames, not images: an entry costs as many units as it has sub-frames.
ParseCache& parseCache()
{
    static ParseCache cache(viewkit::tuning::frameParseCacheCost);
    return cache;
}

SubFrame subFrameAt(const SubFrameList& list, int index)
{
    // The list must not be empty, which callers check first. With 3 sub-frames, index 7 gives the
    // last one and -1 the first.
    return list.at(qBound(0, index, int(list.size()) - 1));
}

} // namespace

SubFrameList parseSubFrames(const QImage& image)
{
    SubFrameList list;
    if (image.isNull())
        return list;
    const FormatMarkers markers = markersFor(image.format());
    const QImage argb = image.format() == QImage::Format_ARGB32 ? image
                                                                 : image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    const QRgb* top = reinterpret_cast<const QRgb*>(argb.constScanLine(0));
    // Starting at -1 treats the left edge like a cut just before column 0. In an image 21 wide
    // with a cut at column 10, the first sub-frame covers 0 to 9 and the second 11 to 20; position
    // 21 then ends the loop.
    int position = -1;
    do {
        const int start = position + 1;
        int x = start;
        while (x < w && top[x] != markers.cut)
            ++x;
        // The cut column belongs to no sub-frame. Neighbouring cuts, or one in the first or last
        // column, give an empty rect that is still listed and so takes an index.
        const QRect rect(QPoint(start, 0), QPoint(x - 1, h - 1));
        list.append({rect, readMargins(argb, rect, markers.separator)});
        position = x;
    } while (position < w);
    return list;
}

SubFrameList subFrames(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return SubFrameList();
    ParseCache& cache = parseCache();
    // The key changes when the pixmap's content changes, so an altered pixmap is parsed afresh.
    const qint64 key = pixmap.cacheKey();
    // Returned as a copy, because the cache owns the object and may drop it at a later insert.
    if (const SubFrameList* hit = cache.object(key))
        return *hit;
    const SubFrameList list = parseSubFrames(pixmap.toImage());
    // An image with more sub-frames than the whole cache holds is parsed on
    // each use (QCache would drop it anyway).
    if (list.size() <= cache.maxCost())
        cache.insert(key, new SubFrameList(list), qMax<qsizetype>(1, list.size()));
    return list;
}

bool hasStretchInfo(const QPixmap& pixmap, int* count)
{
    const SubFrameList list = subFrames(pixmap);
    if (count)
        *count = int(list.size());
    // Several sub-frames count as markers even without margins; a single one needs a margin that
    // is not zero.
    if (list.size() > 1)
        return true;
    return list.size() == 1 && !list.first().margins.isNull();
}

QRect subFrameRect(const QPixmap& pixmap, int index)
{
    const SubFrameList list = subFrames(pixmap);
    return list.isEmpty() ? QRect() : subFrameAt(list, index).rect;
}

QSize naturalSize(const QPixmap& pixmap, int index)
{
    const SubFrameList list = subFrames(pixmap);
    if (list.isEmpty())
        return QSize();
    const SubFrame frame = subFrameAt(list, index);
    const QMargins& m = frame.margins;
    // Separator lines are not drawn, so each side with a margin takes one pixel off: a sub-frame
    // 30 wide with left and right margins is 28 wide.
    return frame.rect.size()
        - QSize((m.left() ? 1 : 0) + (m.right() ? 1 : 0), (m.top() ? 1 : 0) + (m.bottom() ? 1 : 0));
}

void drawSubFrame(QPainter* painter, const QPixmap& pixmap, int index, const QRect& target)
{
    if (pixmap.isNull())
        return;
    const SubFrameList list = subFrames(pixmap);
    if (list.isEmpty())
        return;
    const SubFrame frame = subFrameAt(list, index);
    const QRect& s = frame.rect;
    if (s.isEmpty())
        return;
    const QMargins& m = frame.margins;

    // Source columns and rows: outer parts, then the middle shrunk by one
    // pixel on each side that has a separator line.
    const int sx[4] = {s.left(), s.left() + m.left() + (m.left() > 0 ? 1 : 0),
                       s.right() + 1 - m.right() - (m.right() > 0 ? 1 : 0), s.right() + 1};
    const int sy[4] = {s.top(), s.top() + m.top() + (m.top() > 0 ? 1 : 0),
                       s.bottom() + 1 - m.bottom() - (m.bottom() > 0 ? 1 : 0), s.bottom() + 1};
    // The right and bottom parts start just past their separator. For columns 0 to 29 with
    // separators at 10 and 19, the parts start at 0, 11 and 20 and are 10, 8 and 10 wide, so
    // neither separator column is drawn.
    const int sLeft[3] = {sx[0], sx[1], s.right() + 1 - m.right()};
    const int sTop[3] = {sy[0], sy[1], s.bottom() + 1 - m.bottom()};
    const int sWidth[3] = {m.left(), sx[2] - sx[1], m.right()};
    const int sHeight[3] = {m.top(), sy[2] - sy[1], m.bottom()};
    // The outer parts keep their source size and the middle takes the rest. With margins of 10, a
    // target 100 wide from 0 gives the edges 0, 10, 90 and 100.
    const int tx[4] = {target.left(), target.left() + m.left(), target.left() + target.width() - m.right(),
                       target.left() + target.width()};
    const int ty[4] = {target.top(), target.top() + m.top(), target.top() + target.height() - m.bottom(),
                       target.top() + target.height()};

    std::array<QPainter::PixmapFragment, 9> fragments;
    int count = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int targetWidth = tx[column + 1] - tx[column];
            const int targetHeight = ty[row + 1] - ty[row];
            // An empty source part would divide by zero in the scale below. A target too small for
            // its margins has no middle: 15 wide with margins of 10 leaves 15 - 20 = -5, and that
            // part is dropped.
            if (sWidth[column] <= 0 || sHeight[row] <= 0 || targetWidth <= 0 || targetHeight <= 0)
                continue;
            // A fragment is placed by its centre and scaled from there, hence the midpoints
            // between the target edges.
            fragments[count++] = QPainter::PixmapFragment::create(
                QPointF(0.5 * (tx[column] + tx[column + 1]), 0.5 * (ty[row] + ty[row + 1])),
                QRectF(sLeft[column], sTop[row], sWidth[column], sHeight[row]),
                qreal(targetWidth) / sWidth[column], qreal(targetHeight) / sHeight[row]);
        }
    }
    if (count == 0)
        return;

    // Stretched fragments must meet without antialiased seams.
    const QPaintEngine* engine = painter->paintEngine();
    const bool openGl = engine && (engine->type() == QPaintEngine::OpenGL || engine->type() == QPaintEngine::OpenGL2);
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    // Drops the hint only where it was on and the painter is transformed, so turning it on again
    // below restores the caller's setting.
    const bool dropAntialiasing = antialiased && !openGl && painter->combinedTransform().type() != QTransform::TxNone;
    if (dropAntialiasing)
        painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawPixmapFragments(fragments.data(), count, pixmap);
    if (dropAntialiasing)
        painter->setRenderHint(QPainter::Antialiasing, true);
}

} // namespace frameimage
