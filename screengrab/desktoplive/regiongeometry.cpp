#include "regiongeometry.h"

#include <algorithm>

namespace regiongeometry {

QRect boxAround(const QRect& captured)
{
    return captured.marginsAdded(kBoxMargins);
}

QRect insideOf(const QRect& box)
{
    return box.marginsRemoved(kBoxMargins);
}

QRect onDesktop(const QRect& window, const QRect& desktop)
{
    return window.intersected(desktop);
}

QPoint above(const QRect& box, int height, int desktopTop)
{
    return QPoint(box.left(), std::max(desktopTop, box.top() - kGapAbove - height));
}

QPoint below(const QRect& box)
{
    return QPoint(box.left(), box.bottom() + kGapBelow);
}

QPoint statusTip(const QRect& box, const QSize& tip, const QRect& desktop, int besideAbove, int besideBelow)
{
    const int aboveTop = box.top() - kGapAbove - tip.height();
    if (aboveTop >= desktop.top())
        return QPoint(box.left() + besideAbove, aboveTop);
    const QPoint belowBox = below(box);
    if (belowBox.y() + tip.height() <= desktop.bottom() + 1)
        return QPoint(box.left() + besideBelow, belowBox.y());
    return QPoint(box.left() + kTipInset, box.top() + kTipInset);
}

} // namespace regiongeometry
