/*
 * Maps a point on a frameless window to a frame area, that area to the window edges it moves, and
 * a drag of those edges to a new geometry. The functions keep no state, so a caller can recompute
 * a drag from its starting geometry on every mouse move. Points count from 0,0 at the window's top
 * left.
 */
#include "framehittest.h"

#include "viewkittuning.h"

HitArea frameHitTest(const QSize& size, int border, int caption, bool maximised, const QPoint& point)
{
    if (maximised)
        return HitArea::Client;
    const int w = size.width();
    const int h = size.height();
    const int b = border;
    // Tested before the borders, so the caption wins any overlap; with a caption height of 0 the
    // rectangle is empty and matches nothing.
    if (QRect(b, b, w - 2 * b, caption).contains(point))
        return HitArea::Caption;
    // Without a border there is no grip either, so such a window offers no resize area at all.
    if (b <= 0)
        return HitArea::Client;
    if (QRect(0, 0, b, b).contains(point))
        return HitArea::TopLeft;
    if (QRect(0, b, b, h - 2 * b).contains(point))
        return HitArea::Left;
    if (QRect(w - b, 0, b, b).contains(point))
        return HitArea::TopRight;
    if (QRect(w - b, b, b, h - 2 * b).contains(point))
        return HitArea::Right;
    if (QRect(b, 0, w - 2 * b, b).contains(point))
        return HitArea::Top;
    if (QRect(0, h - b, b, b).contains(point))
        return HitArea::BottomLeft;
    // The bottom-right grip reaches further in, as a size grip does.
    const int grip = viewkit::tuning::bottomRightGripExtra;
    // For 800x600 with border 3 this covers x 787 to 799 and y 587 to 599, so 790,590 is already
    // BottomRight. Right was tested earlier and keeps 798,590; Bottom comes later and loses its
    // last stretch to the grip.
    if (QRect(w - b - grip, h - b - grip, b + grip, b + grip).contains(point))
        return HitArea::BottomRight;
    if (QRect(b, h - b, w - 2 * b, b).contains(point))
        return HitArea::Bottom;
    return HitArea::Client;
}

Qt::Edges edgesOf(HitArea area)
{
    switch (area) {
    case HitArea::Left:
        return Qt::LeftEdge;
    case HitArea::Right:
        return Qt::RightEdge;
    case HitArea::Top:
        return Qt::TopEdge;
    case HitArea::Bottom:
        return Qt::BottomEdge;
    case HitArea::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitArea::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case HitArea::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitArea::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case HitArea::Client:
    case HitArea::Caption:
        break;
    }
    return Qt::Edges();
}

QRect resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum,
                      const QSize& maximum)
{
    int left = start.left();
    int top = start.top();
    int width = start.width();
    int height = start.height();
    if (edges & Qt::LeftEdge) {
        // Clamping the width first and deriving left from it holds the right side still. Left 100,
        // width 400, minimum 300 and a drag of 150 give width 300 and left 200: the right side
        // stays at 500.
        width = qBound(minimum.width(), start.width() - delta.x(), maximum.width());
        left = start.left() + start.width() - width;
    } else if (edges & Qt::RightEdge) {
        width = qBound(minimum.width(), start.width() + delta.x(), maximum.width());
    }
    if (edges & Qt::TopEdge) {
        height = qBound(minimum.height(), start.height() - delta.y(), maximum.height());
        top = start.top() + start.height() - height;
    } else if (edges & Qt::BottomEdge) {
        height = qBound(minimum.height(), start.height() + delta.y(), maximum.height());
    }
    return QRect(left, top, width, height);
}
