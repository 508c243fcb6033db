#pragma once
// The region box's geometry, as pure functions of rectangles. One
// convention throughout: a QRect's width and height count pixels, so a
// window at (x, y) of w x h pixels is QRect(x, y, w, h), and the inside of
// the box's border is exactly what is captured.
//
// The box is a 5-pixel border around the captured area and a band with the
// texts. The band lies above the border; where the screen leaves no room
// there, below it or beside it (a strip at the border's top, right or
// left); over a capture that leaves no room anywhere, a small grey box
// inside the capture's top-left corner. In full screen the box is the
// captured area itself, its border inside, with that small box.
//
// A followed window's frame (the window manager's title bar and borders
// around what is captured) keeps the band off it: the band goes beyond the
// frame on its side, apart from the border, so that the title bar and its
// buttons stay in sight and reach.

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace regiongeometry {

enum class BandSide { Above, Below, Right, Left, Inside };

constexpr int kBorderWidth = 5;
constexpr int kBandHeight = 30;
// The band beside the region: wide enough for its texts (the title, the
// viewers and CPU load, the live time and a four-digit upload rate) ...
constexpr int kBesideBandWidth = 400;
// ... or narrower where the screen leaves less, down to what still holds
// the title and the viewers and CPU load.
constexpr int kBesideBandMinWidth = 300;
// The small grey box, from the capture's top-left: below a toolbar or mini
// bar that sits in that corner.
constexpr QRect kCompactBand(5, 50, 105, 20);

struct BoxPlacement {
    BandSide side = BandSide::Above;
    int besideWidth = kBesideBandWidth; // the band's width on the right or the left
    bool fullScreen = false;
    // What a followed window's frame adds around the captured area; none
    // for a region.
    QMargins frame;

    bool operator==(const BoxPlacement& other) const
    {
        return side == other.side && besideWidth == other.besideWidth && fullScreen == other.fullScreen &&
               frame == other.frame;
    }
    bool operator!=(const BoxPlacement& other) const { return !(*this == other); }
    // The grey box instead of the band.
    bool compact() const { return fullScreen || side == BandSide::Inside; }
};

// From the captured area to the box's frame.
QMargins boxMargins(const BoxPlacement& placement = {});
// The box whose inside is `captured`.
QRect boxAround(const QRect& captured, const BoxPlacement& placement = {});
// The inside of a box: what it captures.
QRect insideOf(const QRect& box, const BoxPlacement& placement = {});
// In a box of `size`, in its own coordinates: the band, and the outer edge
// of the border.
QRect bandIn(const QSize& size, const BoxPlacement& placement);
QRect borderIn(const QSize& size, const BoxPlacement& placement);

// The part of a window's area that lies on the desktop; empty when none.
QRect onDesktop(const QRect& window, const QRect& desktop);
// The screen that holds the most of `area`; the first screen when none
// does, an empty rectangle when there are none.
QRect screenOf(const QRect& area, const QList<QRect>& screens);

} // namespace regiongeometry
