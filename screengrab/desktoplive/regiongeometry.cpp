#include "regiongeometry.h"

#include <algorithm>

namespace regiongeometry {

QMargins boxMargins(const BoxPlacement& placement)
{
    if (placement.fullScreen)
        return QMargins();
    const int b = kBorderWidth;
    // The band beyond the frame on its side; without a frame above or below
    // it takes the border's place.
    const QMargins& frame = placement.frame;
    switch (placement.side) {
    case BandSide::Above:
        return QMargins(b, kBandHeight + std::max(0, frame.top()), b, b);
    case BandSide::Below:
        return QMargins(b, b, b, kBandHeight + std::max(0, frame.bottom()));
    case BandSide::Right:
        return QMargins(b, b, std::max(b, frame.right()) + placement.besideWidth, b);
    case BandSide::Left:
        return QMargins(std::max(b, frame.left()) + placement.besideWidth, b, b, b);
    case BandSide::Inside:
        break;
    }
    return QMargins(b, b, b, b);
}

QRect boxAround(const QRect& captured, const BoxPlacement& placement)
{
    return captured.marginsAdded(boxMargins(placement));
}

QRect insideOf(const QRect& box, const BoxPlacement& placement)
{
    return box.marginsRemoved(boxMargins(placement));
}

QRect borderIn(const QSize& size, const BoxPlacement& placement)
{
    // The border's outline lies 5 pixels around the captured area. The band
    // above or below takes the border's place on its side, unless a frame
    // lies between them; beside the region it stands out of the outline.
    const QRect all(QPoint(0, 0), size);
    if (placement.fullScreen)
        return all;
    const int b = kBorderWidth;
    QMargins beyond = boxMargins(placement) - QMargins(b, b, b, b);
    if (placement.side == BandSide::Above && placement.frame.top() <= 0)
        beyond.setTop(0);
    if (placement.side == BandSide::Below && placement.frame.bottom() <= 0)
        beyond.setBottom(0);
    return all.marginsRemoved(beyond);
}

QRect bandIn(const QSize& size, const BoxPlacement& placement)
{
    const int w = size.width();
    const int h = size.height();
    if (placement.compact())
        return kCompactBand.translated(boxMargins(placement).left(), boxMargins(placement).top());
    switch (placement.side) {
    case BandSide::Above:
        return QRect(0, 0, w, kBandHeight);
    case BandSide::Below:
        return QRect(0, h - kBandHeight, w, kBandHeight);
    case BandSide::Right:
        // At the captured area's top, beside the border.
        return QRect(w - placement.besideWidth, kBorderWidth, placement.besideWidth, kBandHeight);
    case BandSide::Left:
        return QRect(0, kBorderWidth, placement.besideWidth, kBandHeight);
    case BandSide::Inside:
        break;
    }
    return {};
}

QRect onDesktop(const QRect& window, const QRect& desktop)
{
    return window.intersected(desktop);
}

QRect screenOf(const QRect& area, const QList<QRect>& screens)
{
    QRect best = screens.isEmpty() ? QRect() : screens.front();
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(area);
        const qint64 shared = static_cast<qint64>(common.width()) * common.height();
        if (shared > bestArea) {
            bestArea = shared;
            best = screen;
        }
    }
    return best;
}

} // namespace regiongeometry
