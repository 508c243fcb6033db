#include "overlaylayout.h"

#include "windowplacement.h"

#include <QMargins>

#include <algorithm>
#include <utility>
#include <vector>

namespace overlaylayout {

using regiongeometry::BandSide;
using regiongeometry::BoxPlacement;

namespace {

// A row to try: its top, and the left edge to start from.
struct Row {
    int top;
    int left;
};

int rowBelow(const QRect& r, int gap)
{
    return r.bottom() + 1 + gap;
}

int rowAbove(const QRect& r, int height, int gap)
{
    return r.top() - gap - height;
}

// The first place in `rows` where a window of `size` lies on the screen
// and meets none of `taken`: along each row from its left end rightwards,
// jumping past whatever is in the way.
std::optional<QRect> firstFit(const QSize& size, const std::vector<Row>& rows, const QRect& screen,
                              const std::vector<QRect>& taken)
{
    for (const Row& row : rows) {
        if (row.top < screen.top() || row.top + size.height() - 1 > screen.bottom())
            continue;
        int x = std::max(row.left, screen.left());
        while (x + size.width() - 1 <= screen.right()) {
            const QRect place(QPoint(x, row.top), size);
            int blockedTo = -1;
            bool blocked = false;
            for (const QRect& other : taken) {
                if (other.intersects(place)) {
                    blocked = true;
                    blockedTo = std::max(blockedTo, other.right());
                }
            }
            if (!blocked)
                return place;
            x = blockedTo + 1 + kStatusGapColumns;
        }
    }
    return std::nullopt;
}

// The bar's place for the band's side.
QRect barFor(const QSize& bar, const Layout& layout, const QRect& captured)
{
    const QRect& box = layout.box;
    switch (layout.placement.compact() ? BandSide::Inside : layout.placement.side) {
    case BandSide::Above:
        return QRect(QPoint(box.left(), rowAbove(box, bar.height(), kBarGap)), bar);
    case BandSide::Below:
        return QRect(QPoint(box.left(), rowBelow(box, kBarGap)), bar);
    case BandSide::Right:
    case BandSide::Left:
        return QRect(QPoint(layout.band.left(), rowBelow(layout.band, kBarGap)), bar);
    case BandSide::Inside:
        break;
    }
    return QRect(captured.topLeft(), bar);
}

// Rows for a status window of `size`, the first choice first; `box` is the
// box with the followed window's frame.
std::vector<Row> rowsFor(const QSize& size, bool besideBarFirst, const Layout& layout, const QRect& box,
                         const std::vector<QRect>& taken)
{
    std::vector<Row> besideBar;
    if (!layout.bar.isNull()) {
        // Level with the bar: bottoms aligned above the box, tops elsewhere.
        const int top = layout.placement.side == BandSide::Above && !layout.placement.compact()
                            ? layout.bar.bottom() + 1 - size.height()
                            : layout.bar.top();
        besideBar.push_back({top, layout.bar.right() + 1 + kStatusGapColumns});
    }
    const Row below{rowBelow(box, kStatusGapRows), box.left()};
    const Row above{rowAbove(box, size.height(), kStatusGapRows), box.left()};
    // The region's side away from the band comes first.
    std::vector<Row> otherSide = {below, above};
    if (layout.placement.side == BandSide::Below)
        std::swap(otherSide[0], otherSide[1]);

    std::vector<Row> rows = besideBarFirst ? besideBar : otherSide;
    const std::vector<Row>& next = besideBarFirst ? otherSide : besideBar;
    rows.insert(rows.end(), next.begin(), next.end());
    // Then under or over anything placed already.
    for (const QRect& other : taken) {
        rows.push_back({rowBelow(other, kStatusGapRows), other.left()});
        rows.push_back({rowAbove(other, size.height(), kStatusGapRows), other.left()});
    }
    return rows;
}

std::vector<QRect> joined(std::vector<QRect> first, const std::vector<QRect>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A status window off the captured area and the program's other windows
// where there is room; else over one of those windows rather than over
// what is broadcast; else inside the capture, off those windows where it
// can be.
QRect placeStatus(const QSize& size, bool besideBarFirst, const Layout& layout, const Request& request,
                  std::vector<QRect>& placed)
{
    const QRect& captured = request.captured;
    // Outside: the border, the followed window's frame and everything
    // placed are in the way.
    const int b = layout.placement.fullScreen ? 0 : regiongeometry::kBorderWidth;
    const QRect bordered = captured.marginsAdded(QMargins(b, b, b, b));
    const QRect framed = layout.placement.fullScreen ? bordered : bordered.united(captured.marginsAdded(request.frame));
    std::vector<QRect> offCapture = placed;
    offCapture.push_back(framed);
    std::vector<Row> rows = rowsFor(size, besideBarFirst, layout, layout.box.united(framed), placed);
    std::vector<Row> inside = rows;
    inside.push_back(Row{captured.top() + kInset, captured.left() + kInset});
    const std::pair<const std::vector<Row>*, std::vector<QRect>> tries[] = {
        {&rows, joined(offCapture, request.programWindows)},
        {&rows, offCapture},
        {&inside, joined(placed, request.programWindows)},
        {&inside, placed},
    };
    std::optional<QRect> place;
    for (const auto& [candidates, taken] : tries) {
        if ((place = firstFit(size, *candidates, request.screen, taken)))
            break;
    }
    const QRect result = place ? *place : windowplacement::keptIn(QRect(captured.topLeft(), size), request.screen);
    placed.push_back(result);
    return result;
}

} // namespace

BoxPlacement chooseBand(const QRect& captured, const QRect& screen, const QSize& bar, const QMargins& frame)
{
    const QRect c = captured.intersected(screen).isEmpty() ? captured : captured.intersected(screen);
    // The band and the bar one over the other, beyond the frame.
    const int stack = regiongeometry::kBandHeight + kBarGap + bar.height();
    BoxPlacement placement;
    placement.frame = frame;
    if (c.top() - std::max(0, frame.top()) - screen.top() >= stack)
        return placement;
    placement.side = BandSide::Below;
    if (screen.bottom() - c.bottom() - std::max(0, frame.bottom()) >= stack)
        return placement;
    // Beside: a column of band and bar from the captured area's top.
    const int narrowest = std::max(regiongeometry::kBesideBandMinWidth, bar.width());
    const bool columnFits = c.top() + stack - 1 <= screen.bottom();
    const int border = regiongeometry::kBorderWidth;
    const int roomRight = screen.right() - c.right() - std::max(border, frame.right());
    const int roomLeft = c.left() - screen.left() - std::max(border, frame.left());
    for (const auto& [side, room] : {std::pair{BandSide::Right, roomRight}, std::pair{BandSide::Left, roomLeft}}) {
        if (columnFits && room >= narrowest) {
            placement.side = side;
            placement.besideWidth = std::min(room, regiongeometry::kBesideBandWidth);
            return placement;
        }
    }
    placement.side = BandSide::Inside;
    return placement;
}

Layout plan(const Request& request)
{
    Layout layout;
    if (request.keep) {
        layout.placement = *request.keep;
        layout.placement.frame = request.frame;
    } else {
        layout.placement = chooseBand(request.captured, request.screen, request.bar, request.frame);
        if (request.fullScreen)
            layout.placement = BoxPlacement{BandSide::Inside, regiongeometry::kBesideBandWidth, true, QMargins()};
    }
    layout.box = regiongeometry::boxAround(request.captured, layout.placement);
    layout.band = regiongeometry::bandIn(layout.box.size(), layout.placement).translated(layout.box.topLeft());

    std::vector<QRect> placed = {layout.band};
    if (!request.bar.isEmpty()) {
        layout.bar = windowplacement::keptIn(barFor(request.bar, layout, request.captured), request.screen);
        placed.push_back(layout.bar);
    }
    if (!request.recording.isEmpty())
        layout.recording = placeStatus(request.recording, false, layout, request, placed);
    if (!request.tip.isEmpty())
        layout.tip = placeStatus(request.tip, true, layout, request, placed);
    return layout;
}

} // namespace overlaylayout
