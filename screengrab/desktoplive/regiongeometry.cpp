#include "regiongeometry.h"

#include <algorithm>

namespace regiongeometry {

QMargins boxMargins(const BoxPlacement& placement)
{
    if (placement.fullScreen)
        return QMargins();
    const int b = kBorderWidth;
    switch (placement.side) {
    case BandSide::Above:
        return QMargins(b, kBandHeight, b, b);
    case BandSide::Below:
        return QMargins(b, b, b, kBandHeight);
    case BandSide::Right:
        return QMargins(b, b, b + placement.besideWidth, b);
    case BandSide::Left:
        return QMargins(b + placement.besideWidth, b, b, b);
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
    // The band above or below takes the border's place on its side; beside
    // the region it stands out of the border's outline.
    const QRect all(QPoint(0, 0), size);
    if (placement.fullScreen)
        return all;
    if (placement.side == BandSide::Right)
        return all.adjusted(0, 0, -placement.besideWidth, 0);
    if (placement.side == BandSide::Left)
        return all.adjusted(placement.besideWidth, 0, 0, 0);
    return all;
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
