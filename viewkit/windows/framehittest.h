#pragma once
// Where on a frameless window a point lies: the answers a native frame would
// give (the values are the Windows HT codes), as a pure function of the
// window's size, its resize border and caption height, and its state.

#include "viewkit_global.h"

#include <QPoint>
#include <QRect>
#include <QSize>

enum class HitArea {
    Client = 1,
    Caption = 2,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

VIEWKIT_EXPORT HitArea frameHitTest(const QSize& size, int border, int caption, bool maximised, const QPoint& point);

// The window edges a resize area moves; none for Client and Caption.
VIEWKIT_EXPORT Qt::Edges edgesOf(HitArea area);

// The geometry after dragging the given edges by delta, kept within the
// minimum and maximum size with the opposite edges fixed.
VIEWKIT_EXPORT QRect resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum,
                                     const QSize& maximum);
