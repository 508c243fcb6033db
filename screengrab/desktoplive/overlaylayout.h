#pragma once
// Where the desktop-live windows go around the captured area, as a pure
// function: the region box with its band, the toolbar (or mini bar), the
// recording indicator and the status tip. All of them stay on the captured
// area's screen, none covers another, and none covers the captured area
// while the screen leaves room beside it:
// - the band and the bar go together on one side: above the region, else
//   below it, else beside it on the right or the left, else (a capture
//   that leaves no room) inside its top-left corner;
// - the recording indicator goes on the region's other side (below it
//   under the usual band), else beside the bar; the tip beside the bar,
//   else on the other side; both slide along past what is in the way, and
//   go inside the capture only when nothing outside is free;
// - a followed window's frame counts as taken for all of them: the band
//   and the bar go beyond its title bar, with the fallbacks above where
//   the screen leaves no room there;
// - the status windows also keep off the program's own other windows (the
//   chat window, the main window) where the screen leaves room, and lie
//   over one only when every place off them would be over the capture.
// While the box is moved by hand its band stays on the side it has; the
// side is chosen again once the box rests (a box that changed its shape
// under the pointer would fight the window manager's move).

#include "regiongeometry.h"

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace overlaylayout {

// Blank pixels between the band and the bar (and between bar and screen
// edge they stay on the screen).
constexpr int kBarGap = 2;
// Blank rows between the box and a status window above or below it.
constexpr int kStatusGapRows = 4;
// Blank columns between neighbours in a row.
constexpr int kStatusGapColumns = 5;
// From the capture's corner, for what has to go inside.
constexpr int kInset = 5;

struct Request {
    QRect captured;
    QRect screen; // the screen the captured area is on
    // A followed window's frame around the captured area; none for a region.
    QMargins frame;
    bool fullScreen = false;
    // While moved by hand: the band stays where it is.
    std::optional<regiongeometry::BoxPlacement> keep;
    QSize bar;       // the toolbar or the mini bar; empty when neither shows
    QSize recording; // empty while hidden
    QSize tip;       // empty while hidden
    // The program's other shown windows, by their frames.
    std::vector<QRect> programWindows;
};

struct Layout {
    regiongeometry::BoxPlacement placement;
    QRect box;  // the box's frame
    QRect band; // on the screen
    QRect bar;  // null when not asked for; likewise the two below
    QRect recording;
    QRect tip;
};

// Where the band goes for `captured` on `screen` with a bar of `bar`, off
// the captured window's `frame`.
regiongeometry::BoxPlacement chooseBand(const QRect& captured, const QRect& screen, const QSize& bar,
                                        const QMargins& frame = QMargins());
Layout plan(const Request& request);

} // namespace overlaylayout
