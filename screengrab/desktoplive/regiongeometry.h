#pragma once
// Where the desktop-live windows go, as pure functions of rectangles. One
// convention throughout: a QRect's width and height count pixels, so a
// window at (x, y) of w x h pixels is QRect(x, y, w, h), and the inside of
// the region box is exactly what is captured.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace regiongeometry {

// The box around the captured area: a 5-pixel border left, right and below,
// the 30-pixel band above.
constexpr QMargins kBoxMargins(5, 30, 5, 5);
// Gaps between the box and the windows placed beside it.
constexpr int kGapAbove = 2;
constexpr int kGapBelow = 5;
constexpr int kTipInset = 5;
constexpr int kTipGap = 5;

// The box whose inside is `captured`.
QRect boxAround(const QRect& captured);
// The inside of a box: what it captures.
QRect insideOf(const QRect& box);
// The part of a window's area that lies on the desktop; empty when none.
QRect onDesktop(const QRect& window, const QRect& desktop);

// A window of `height` just above the box, its left edge on the box's, kept
// below the desktop's top (the toolbar and the mini bar).
QPoint above(const QRect& box, int height, int desktopTop);
// Just below the box, left edges aligned (the recording indicator).
QPoint below(const QRect& box);

// The status tip, outside the captured area: above the box beside the
// toolbar (`besideAbove` pixels from the box's left edge) when there is room
// on the desktop, else below the box beside the recording indicator
// (`besideBelow`), else, when the box fills the desktop's height, inside the
// box's top left corner.
QPoint statusTip(const QRect& box, const QSize& tip, const QRect& desktop, int besideAbove, int besideBelow);

} // namespace regiongeometry
