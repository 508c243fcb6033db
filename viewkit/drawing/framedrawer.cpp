/*
 * Paints one image into a rectangle in one of two ways. An image with markers of its own is drawn
 * by the sub-frame routines, and the frame type and margins then play no part. Otherwise the type
 * decides: the image is stretched whole, or cut into thirds whose outer parts keep their size as
 * long as the target is no smaller than the image. Image and type are set at construction, so one
 * drawer can paint into many rectangles.
 */
#include "framedrawer.h"

#include "frameimage.h"

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <qdrawutil.h>

class FrameDrawerPrivate {
public:
    QPixmap pixmap;
    FrameDrawer::FrameType type = FrameDrawer::OnePiece;
};

namespace {

struct TypeName {
    FrameDrawer::FrameType type;
    const char* name;
};

// Both string conversions use this table. A new frame type needs an entry here, or it would turn
// into OnePiece in either direction.
constexpr TypeName kTypeNames[] = {
    {FrameDrawer::OnePiece, "OnePiece"},
    {FrameDrawer::ThreePiecesHorizontal, "ThreePiecesHorizontal"},
    {FrameDrawer::ThreePiecesHorizontalMid, "ThreePiecesHorizontalMid"},
    {FrameDrawer::ThreePiecesVertical, "ThreePiecesVertical"},
    {FrameDrawer::ThreePiecesVerticalMid, "ThreePiecesVerticalMid"},
    {FrameDrawer::NinePieces, "NinePieces"},
};

void drawBorder(QPainter* painter, const QRect& rect, const QMargins& targetMargins, const QPixmap& pixmap,
                const QMargins& sourceMargins)
{
    qDrawBorderPixmap(painter, rect, targetMargins, pixmap, pixmap.rect(), sourceMargins,
                      QTileRules(Qt::StretchTile));
}

void drawThreeHorizontal(QPainter* painter, const QRect& rect, const QPixmap& pixmap)
{
    // An image 30 wide painted 90 wide keeps ends of 10 and stretches its middle from 10 to 70.
    // Painted 12 wide, the ends shrink to 12 / 3 = 4, so they cannot overlap.
    const int source = pixmap.width() / 3;
    const int target = qMin(pixmap.width(), rect.width()) / 3;
    drawBorder(painter, rect, QMargins(target, 0, target, 0), pixmap, QMargins(source, 0, source, 0));
}

void drawThreeVertical(QPainter* painter, const QRect& rect, const QPixmap& pixmap)
{
    const int source = pixmap.height() / 3;
    const int target = qMin(pixmap.height(), rect.height()) / 3;
    drawBorder(painter, rect, QMargins(0, target, 0, target), pixmap, QMargins(0, source, 0, source));
}

// While it lives, only the band along the rect's edges stays paintable; the
// caller's clipping comes back afterwards.
class BandClip {
public:
    BandClip(QPainter* painter, const QRect& rect, const QMargins& margins)
        : m_painter(margins.isNull() ? nullptr : painter)
    {
        if (!m_painter)
            return;
        m_painter->save();
        // Starts from the caller's clip, so the band stays within what was paintable before. For a
        // rect of 100 x 50 and margins of 5, the inner 90 x 40 is cut out.
        const QRegion base = m_painter->hasClipping() ? m_painter->clipRegion() : QRegion(rect);
        m_painter->setClipRegion(base - rect.marginsRemoved(margins));
    }
    ~BandClip()
    {
        if (m_painter)
            m_painter->restore();
    }
    BandClip(const BandClip&) = delete;
    BandClip& operator=(const BandClip&) = delete;

private:
    // Null when all margins are zero: nothing was saved then, and the destructor has nothing to
    // restore.
    QPainter* m_painter;
};

} // namespace

FrameDrawer::FrameDrawer(const QString& path, FrameType type)
    : m_d(std::make_unique<FrameDrawerPrivate>())
{
    // QPixmap(path) goes through Qt's pixmap cache, so the cache key and
    // with it the parse result stay the same from paint to paint.
    m_d->pixmap = QPixmap(path);
    m_d->type = type;
}

FrameDrawer::FrameDrawer(const QPixmap& pixmap, FrameType type)
    : m_d(std::make_unique<FrameDrawerPrivate>())
{
    m_d->pixmap = pixmap;
    m_d->type = type;
}

FrameDrawer::~FrameDrawer() = default;

QString FrameDrawer::typeToString(FrameType type)
{
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type)
            return QLatin1String(entry.name);
    }
    return QStringLiteral("OnePiece");
}

FrameDrawer::FrameType FrameDrawer::stringToType(const QString& name)
{
    for (const TypeName& entry : kTypeNames) {
        if (name == QLatin1String(entry.name))
            return entry.type;
    }
    return OnePiece;
}

void FrameDrawer::paint(QPainter* painter, const QRect& rect, const QMargins& margins, int subIndex) const
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QPixmap& pixmap = m_d->pixmap;
    // The sub-frame index matters only on this path; the drawing by type uses the whole image.
    if (frameimage::hasStretchInfo(pixmap)) {
        frameimage::drawSubFrame(painter, pixmap, subIndex, rect);
        return;
    }
    switch (m_d->type) {
    case OnePiece: {
        // The clip needs a name to last until the end of the block; an unnamed one would restore
        // the painter before the image is drawn.
        const BandClip clip(painter, rect, margins);
        painter->drawPixmap(rect, pixmap);
        break;
    }
    case ThreePiecesHorizontal:
    // Without markers the middle variant has nothing of its own to show.
    case ThreePiecesHorizontalMid:
        drawThreeHorizontal(painter, rect, pixmap);
        break;
    case ThreePiecesVertical:
    case ThreePiecesVerticalMid:
        drawThreeVertical(painter, rect, pixmap);
        break;
    case NinePieces: {
        // An empty image has no thirds to take. Under the painter's default composition mode the
        // transparent fill leaves the area as it was.
        if (pixmap.width() == 0 || pixmap.height() == 0) {
            painter->fillRect(rect, Qt::transparent);
            break;
        }
        const int sourceX = pixmap.width() / 3;
        const int sourceY = pixmap.height() / 3;
        // Each axis is limited on its own: a 30 x 30 image in a 90 x 15 rect gets corners 10 wide
        // and 5 high.
        const int targetX = qMin(pixmap.width(), rect.width()) / 3;
        const int targetY = qMin(pixmap.height(), rect.height()) / 3;
        const BandClip clip(painter, rect, margins);
        drawBorder(painter, rect, QMargins(targetX, targetY, targetX, targetY), pixmap,
                   QMargins(sourceX, sourceY, sourceX, sourceY));
        break;
    }
    }
}
