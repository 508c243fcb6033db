/*
 * Holds one selection rectangle, edits it by mouse and paints it over the background picture.
 * pressAt records which part was hit and the rectangle as it was then; dragTo uses that record to
 * move an edge, a corner or the whole, so a press must come before the drags. hitTest and paint
 * share handleRects, so the squares drawn are the squares that react.
 */
#include "glscreencaptureitem.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHandleSide = 4;
const QColor kSelectionColour(1, 120, 201);
const QColor kWindowFrameColour(0, 241, 221);
constexpr int kWindowFrameWidth = 5;

} // namespace

GLScreenCaptureItem::GLScreenCaptureItem()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_bounds = QRect(QPoint(0, 0), screen->size());
}

GLScreenCaptureItem::~GLScreenCaptureItem() = default;

// The end point lies one past the last pixel, as setSpan expects: (10, 20) sized 100x50 ends at
// (110, 70), and spanning those points gives the same rectangle.
void GLScreenCaptureItem::setSelection(const QRect& selection)
{
    m_selection = selection;
    m_start = selection.topLeft();
    m_end = selection.topLeft() + QPoint(selection.width(), selection.height());
}

// A drag may run in any direction: from (300, 200) to (100, 250) gives (100, 200) sized 200x50.
// Equal points give an empty selection, which hitTest answers with None.
void GLScreenCaptureItem::setSpan(QPoint start, QPoint end)
{
    m_start = start;
    m_end = end;
    m_selection = QRect(std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::abs(end.x() - start.x()),
                        std::abs(end.y() - start.y()));
}

std::array<QRect, 8> GLScreenCaptureItem::handleRects() const
{
    // The frame is the selection with its left and top edges one pixel out.
    const QRect f = m_selection.adjusted(-1, -1, 0, 0);
    // Minus half a handle's side, to centre it. For a selection over x 100 to 299 the frame runs
    // from 99 to 299, so the middle handle starts at 197.
    const int midX = (f.left() + f.right()) / 2 - 2;
    const int midY = (f.top() + f.bottom()) / 2 - 2;
    const QSize side(kHandleSide, kHandleSide);
    // The order must match the values 0 to 7 of Handle, because hitTest casts the index to it.
    // With the corners first, they win where handles overlap in a small selection.
    return {QRect(QPoint(f.left() - 2, f.top() - 2), side), QRect(QPoint(f.right(), f.top() - 2), side),
            QRect(QPoint(f.left() - 2, f.bottom()), side),  QRect(QPoint(f.right(), f.bottom()), side),
            QRect(QPoint(midX, f.top() - 2), side),         QRect(QPoint(midX, f.bottom()), side),
            QRect(QPoint(f.left() - 2, midY), side),        QRect(QPoint(f.right(), midY), side)};
}

GLScreenCaptureItem::Handle GLScreenCaptureItem::hitTest(QPoint p) const
{
    const QRect& s = m_selection;
    if (s.isEmpty())
        return None;
    const std::array<QRect, 8> handles = handleRects();
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i].contains(p))
            return static_cast<Handle>(i);
    }
    // The bands are two pixels thick and overlap both the handles and the inside, so they are
    // tested after the one and before the other.
    if (QRect(s.left() - 1, s.top() - 1, s.width() + 2, 2).contains(p))
        return Top;
    if (QRect(s.left() - 1, s.top() - 1, 2, s.height() + 2).contains(p))
        return Left;
    if (QRect(s.left() - 1, s.bottom() - 1, s.width() + 2, 2).contains(p))
        return Bottom;
    if (QRect(s.right() - 1, s.top() - 1, 2, s.height() + 2).contains(p))
        return Right;
    return s.contains(p) ? Inside : None;
}

Qt::CursorShape GLScreenCaptureItem::cursorOf(Handle handle)
{
    switch (handle) {
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft:
        return Qt::SizeBDiagCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    case Inside:
        return Qt::SizeAllCursor;
    case None:
        break;
    }
    return Qt::ArrowCursor;
}

Qt::CursorShape GLScreenCaptureItem::pressAt(QPoint p)
{
    m_handle = hitTest(p);
    m_start = p;
    // dragEdge measures against this copy, since m_selection itself changes during the drag.
    m_pressRect = m_selection;
    // Keeps the grabbed point under the cursor: pressed at x 130 with the left edge at 100, the
    // offset is 30, and a drag to 150 puts the edge at 120.
    m_pressOffsetX = p.x() - m_selection.left();
    m_pressOffsetY = p.y() - m_selection.top();
    return cursorOf(m_handle);
}

void GLScreenCaptureItem::dragEdge(Qt::Orientation axis, Edge edge, int to)
{
    // One axis at a time: its near edge (left or top) and far edge (right
    // or bottom), both inclusive, now and at the press.
    const bool across = axis == Qt::Horizontal;
    int near = across ? m_selection.left() : m_selection.top();
    int far = across ? m_selection.right() : m_selection.bottom();
    const int pressNear = across ? m_pressRect.left() : m_pressRect.top();
    const int pressFar = across ? m_pressRect.right() : m_pressRect.bottom();
    const int boundFar = across ? m_bounds.right() : m_bounds.bottom();
    const bool nearEdge = edge == Edge::Near;
    bool& crossed =
        m_crossed[across ? (nearEdge ? CrossedLeft : CrossedRight) : (nearEdge ? CrossedTop : CrossedBottom)];
    if (nearEdge) {
        // Dragged past the far edge, it becomes the far edge, and back.
        to = std::max(to, 0);
        // Pressed with edges 100 and 299, a near edge dragged to 350 gives 299 to 350.
        if (to > pressFar) {
            near = pressFar;
            far = to;
            crossed = true;
        } else if (crossed) {
            // Coming back, the far edge must be restored from the press, or it would stay where
            // the crossing left it: a return to 250 gives 250 to 299.
            crossed = false;
            near = to;
            far = pressFar;
        } else {
            near = to;
        }
        far = std::min(far, boundFar);
    } else {
        to = std::min(to, boundFar);
        // Worked out afresh from the press each time, so nothing needs restoring: with the near
        // edge at 100, a drag to 50 gives 50 to 100.
        crossed = to < pressNear;
        near = crossed ? to : pressNear;
        far = crossed ? pressNear : to;
    }
    if (across) {
        // QRect's setLeft and setRight each leave the opposite edge alone, so the size follows
        // from the two.
        m_selection.setLeft(near);
        m_selection.setRight(far);
    } else {
        m_selection.setTop(near);
        m_selection.setBottom(far);
    }
}

void GLScreenCaptureItem::moveBy(QPoint p)
{
    int x = static_cast<int>(p.x() - m_pressOffsetX);
    int y = static_cast<int>(p.y() - m_pressOffsetY);
    x = std::max(x, m_bounds.left());
    y = std::max(y, m_bounds.top());
    if (x + m_selection.width() > m_bounds.width())
        x = m_bounds.width() - m_selection.width();
    if (y + m_selection.height() > m_bounds.height())
        y = m_bounds.height() - m_selection.height();
    m_selection.moveTo(x, y);
}

void GLScreenCaptureItem::dragTo(QPoint p)
{
    constexpr Edge near = Edge::Near;
    constexpr Edge far = Edge::Far;
    switch (m_handle) {
    case Top:
        dragEdge(Qt::Vertical, near, p.y());
        break;
    case Bottom:
        dragEdge(Qt::Vertical, far, p.y());
        break;
    case Left:
        dragEdge(Qt::Horizontal, near, p.x());
        break;
    case Right:
        dragEdge(Qt::Horizontal, far, p.x());
        break;
    // A corner is two independent edge drags, one for each axis, so either axis can cross over
    // without the other.
    case TopLeft:
        dragEdge(Qt::Horizontal, near, p.x());
        dragEdge(Qt::Vertical, near, p.y());
        break;
    case TopRight:
        dragEdge(Qt::Vertical, near, p.y());
        dragEdge(Qt::Horizontal, far, p.x());
        break;
    case BottomLeft:
        dragEdge(Qt::Horizontal, near, p.x());
        dragEdge(Qt::Vertical, far, p.y());
        break;
    case BottomRight:
        dragEdge(Qt::Horizontal, far, p.x());
        dragEdge(Qt::Vertical, far, p.y());
        break;
    case Inside:
        moveBy(p);
        break;
    case None:
        break;
    }
}

void GLScreenCaptureItem::paint(QPainter* painter)
{
    if (m_hasWindow) {
        // Source and target are the same rectangle, so the picture must use the picker's
        // coordinates.
        painter->drawPixmap(m_windowRect, m_background, m_windowRect);
        QPen pen(kWindowFrameColour, kWindowFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // With the 5 pixel pen this leaves one pixel of frame over the window and four outside:
        // for x 100 to 299 it covers 96 to 100 and 299 to 303.
        painter->drawRect(m_windowRect.adjusted(-2, -2, 1, 1));
        return;
    }
    if (m_selection.isEmpty())
        return;
    painter->drawPixmap(m_selection, m_background, m_selection);
    painter->setPen(QPen(kSelectionColour, 1));
    painter->setBrush(Qt::NoBrush);
    // drawRect's right and bottom lines fall one pixel beyond the QRect, so the outline runs just
    // outside the selection on all sides.
    painter->drawRect(m_selection.adjusted(-1, -1, 0, 0));
    for (const QRect& handle : handleRects())
        painter->fillRect(handle, kSelectionColour);
}

int GLScreenCaptureItem::mousePress(QMouseEvent* event)
{
    return pressAt(event->position().toPoint());
}

// The moves have already made the edit. The pressed handle is not cleared, so moves must be passed
// on only while the button is held.
void GLScreenCaptureItem::mouseRelease(QMouseEvent*) {}

void GLScreenCaptureItem::mouseMove(QMouseEvent* event)
{
    dragTo(event->position().toPoint());
}
