/*
 * Turns the picker's mouse events into one confirmed rectangle and paints the frozen picture with
 * the selection over it. Hovering becomes Drawing on a drag and WindowTaken on a left click over a
 * highlighted window; a press that hits the selection gives Adjusting, and clear returns to
 * Hovering. A release inside the selection goes to confirm, which stores the rectangle in the
 * picker before emitting doCapture, so that it is there when the picker reports.
 */
#include "screencapturebgitem.h"

#include "glscreencaptureitem.h"
#include "screencapture.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Alpha 100 of 255 leaves about 61% of the brightness: a channel value of 200 becomes about 122.
const QColor kDimming(0, 0, 0, 100);

QPoint positionOf(const QMouseEvent* event)
{
    return event->position().toPoint();
}

} // namespace

ScreenCapturebgItem::ScreenCapturebgItem(ScreenCapture* owner)
    : QObject(owner), m_selection(std::make_unique<GLScreenCaptureItem>()), m_owner(owner)
{
}

ScreenCapturebgItem::~ScreenCapturebgItem() = default;

void ScreenCapturebgItem::setBackground(const QPixmap& picture)
{
    m_background = picture;
    m_selection->setBackground(picture);
}

void ScreenCapturebgItem::setSceneRect(const QRect& rect)
{
    m_sceneRect = rect;
    m_selection->setBounds(rect);
}

void ScreenCapturebgItem::clear()
{
    // Comes first, because lastRect() is read next and must already be empty.
    m_owner->forgetWindows();
    m_selection->setWindowRect(m_owner->lastRect());
    m_selection->setHasWindow(false);
    m_selection->setSelection(QRect(0, 0, 0, 0));
    m_owner->update();
    m_state = Hovering;
}

void ScreenCapturebgItem::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = positionOf(event);
    if (m_selection->hitTest(p) != GLScreenCaptureItem::None) {
        m_state = Adjusting;
        m_selection->pressAt(p);
    } else if (m_selection->selection().isEmpty()) {
        m_dragStart = p;
        m_selection->setSpan(p, p);
        // A press while Hovering stays Hovering, so that a release without a move still counts as
        // a click on the window or pixel below.
        if (m_state != Hovering)
            m_state = Drawing;
        m_owner->update();
    }
}

// Pressed at (10, 10) with the cursor now at (19, 14), a drag passes (20, 15) as its far corner.
// Moves in WindowTaken change nothing.
void ScreenCapturebgItem::mouseMove(QMouseEvent* event)
{
    const QPoint p = positionOf(event);
    if (m_state == Hovering || m_state == Drawing) {
        m_state = Drawing;
        m_selection->setHasWindow(false);
        // From the press, not from what the selection holds: leaving the
        // highlighted window clears the selection before this move arrives.
        // One past the cursor: the pixel under it belongs to the selection.
        m_selection->setSpan(m_dragStart, p + QPoint(1, 1));
    } else if (m_state == Adjusting) {
        m_selection->dragTo(p);
    }
    m_owner->update();
}

// An empty lastRect contains no point, so without a highlighted window nothing is taken. Leaving
// Hovering also keeps later moves from starting a drag or changing the highlight.
void ScreenCapturebgItem::takeHighlightedWindow(QPoint p)
{
    if (m_state != Hovering || !m_owner->lastRect().contains(p))
        return;
    m_selection->setHasWindow(false);
    m_selection->setSelection(m_selection->windowRect());
    m_state = WindowTaken;
}

void ScreenCapturebgItem::mouseRelease(QMouseEvent* event)
{
    const QPoint p = positionOf(event);
    const bool left = event->button() == Qt::LeftButton;
    // Done before the test below, so that one click both takes the window and confirms it.
    if (left)
        takeHighlightedWindow(p);
    if (m_selection->selection().contains(p)) {
        confirm();
    } else if (left && m_state == Hovering) {
        // No window here: the pixel under the cursor.
        m_selection->setSelection(QRect(p, QSize(1, 1)));
        confirm();
    }
    if (event->button() == Qt::RightButton) {
        if (m_selection->selection().isEmpty())
            Q_EMIT leaveCapture();
        else if (!m_selection->selection().contains(p))
            clear();
    }
}

void ScreenCapturebgItem::mouseDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = positionOf(event);
    takeHighlightedWindow(p);
    if (!m_selection->selection().contains(p)) {
        // Outside Hovering, a double click off the selection is ignored.
        if (m_state != Hovering)
            return;
        m_selection->setSelection(QRect(p, QSize(1, 1)));
    }
    confirm();
}

void ScreenCapturebgItem::hoverMove(QMouseEvent* event)
{
    m_owner->setCursor(GLScreenCaptureItem::cursorOf(m_selection->hitTest(positionOf(event))));
}

void ScreenCapturebgItem::confirm()
{
    // A double click releases twice: the picker hears of one selection.
    if (m_confirmed)
        return;
    m_confirmed = true;
    m_owner->setSelectedRect(m_selection->selection());
    Q_EMIT doCapture();
}

void ScreenCapturebgItem::paint(QPainter* painter)
{
    if (m_sceneRect.isEmpty())
        return;
    painter->drawPixmap(m_sceneRect, m_background);
    painter->fillRect(m_sceneRect, kDimming);
    // Painted last, or the dimming would cover the selection too.
    m_selection->paint(painter);
}
