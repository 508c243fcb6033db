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

void GLScreenCaptureItem::setSelection(const QRect& selection)
{
    m_selection = selection;
    m_start = selection.topLeft();
    m_end = selection.topLeft() + QPoint(selection.width(), selection.height());
}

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
    const int midX = (f.left() + f.right()) / 2 - 2;
    const int midY = (f.top() + f.bottom()) / 2 - 2;
    const QSize side(kHandleSide, kHandleSide);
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
    m_pressRect = m_selection;
    m_pressOffsetX = p.x() - m_selection.left();
    m_pressOffsetY = p.y() - m_selection.top();
    return cursorOf(m_handle);
}

void GLScreenCaptureItem::dragTop(int y)
{
    y = std::max(y, 0);
    bool& crossed = m_crossed[CrossedTop];
    if (y > m_pressRect.bottom()) {
        m_selection.setTop(m_pressRect.bottom());
        m_selection.setBottom(y);
        crossed = true;
    } else if (crossed) {
        crossed = false;
        m_selection.setTop(y);
        m_selection.setBottom(m_pressRect.bottom());
    } else {
        m_selection.setTop(y);
    }
    m_selection.setBottom(std::min(m_selection.bottom(), m_bounds.bottom()));
}

void GLScreenCaptureItem::dragLeft(int x)
{
    x = std::max(x, 0);
    bool& crossed = m_crossed[CrossedLeft];
    if (x > m_pressRect.right()) {
        m_selection.setLeft(m_pressRect.right());
        m_selection.setRight(x);
        crossed = true;
    } else if (crossed) {
        crossed = false;
        m_selection.setLeft(x);
        m_selection.setRight(m_pressRect.right());
    } else {
        m_selection.setLeft(x);
    }
    m_selection.setRight(std::min(m_selection.right(), m_bounds.right()));
}

void GLScreenCaptureItem::dragBottom(int y)
{
    y = std::min(y, m_bounds.bottom());
    bool& crossed = m_crossed[CrossedBottom];
    if (y < m_pressRect.top()) {
        m_selection.setTop(y);
        m_selection.setBottom(m_pressRect.top());
        crossed = true;
    } else {
        crossed = false;
        m_selection.setTop(m_pressRect.top());
        m_selection.setBottom(y);
    }
}

void GLScreenCaptureItem::dragRight(int x)
{
    x = std::min(x, m_bounds.right());
    bool& crossed = m_crossed[CrossedRight];
    if (x < m_pressRect.left()) {
        m_selection.setLeft(x);
        m_selection.setRight(m_pressRect.left());
        crossed = true;
    } else {
        crossed = false;
        m_selection.setLeft(m_pressRect.left());
        m_selection.setRight(x);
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
    switch (m_handle) {
    case Top:
        dragTop(p.y());
        break;
    case Bottom:
        dragBottom(p.y());
        break;
    case Left:
        dragLeft(p.x());
        break;
    case Right:
        dragRight(p.x());
        break;
    case TopLeft:
        dragLeft(p.x());
        dragTop(p.y());
        break;
    case TopRight:
        dragTop(p.y());
        dragRight(p.x());
        break;
    case BottomLeft:
        dragLeft(p.x());
        dragBottom(p.y());
        break;
    case BottomRight:
        dragRight(p.x());
        dragBottom(p.y());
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
        painter->drawPixmap(m_windowRect, m_background, m_windowRect);
        QPen pen(kWindowFrameColour, kWindowFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_windowRect.adjusted(-2, -2, 1, 1));
        return;
    }
    if (m_selection.isEmpty())
        return;
    painter->drawPixmap(m_selection, m_background, m_selection);
    painter->setPen(QPen(kSelectionColour, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_selection.adjusted(-1, -1, 0, 0));
    for (const QRect& handle : handleRects())
        painter->fillRect(handle, kSelectionColour);
}

int GLScreenCaptureItem::mousePress(QMouseEvent* event)
{
    return pressAt(event->position().toPoint());
}

void GLScreenCaptureItem::mouseRelease(QMouseEvent*) {}

void GLScreenCaptureItem::mouseMove(QMouseEvent* event)
{
    dragTo(event->position().toPoint());
}
