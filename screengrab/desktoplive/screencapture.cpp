/*
 * Covers the desktop with a window showing a frozen picture of it and lets the user pick a
 * rectangle there. startCapture grabs the picture, hands it to the background item and shows the
 * window; mouse events then go to that item, which keeps the selection state. While it is
 * Hovering, moves also look up the window under the cursor to highlight it. Confirming and
 * cancelling both end in closeCapture. The handlers test m_bgItem because it is null before
 * startCapture and after closing.
 */
#include "screencapture.h"

#include "glscreencaptureitem.h"
#include "logger.h"
#include "overlaywindow.h"
#include "screencapturebgitem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11windows.h"

namespace {

const QString kTitle = QStringLiteral("GLScreenCapture");

// The whole desktop: every screen's area together.
QRect desktopArea()
{
    // The union keeps negative origins: screens at x -1920 and 0, each 1920 by 1080, give
    // QRect(-1920, 0, 3840, 1080).
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens())
        area |= screen->geometry();
    return area;
}

} // namespace

ScreenCapture::ScreenCapture(X11Windows* windows) : QWidget(nullptr), m_windows(windows)
{
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setWindowModality(Qt::ApplicationModal);
    // Without tracking, moves arrive only while a button is held, and hovering could not highlight
    // windows.
    setMouseTracking(true);
}

ScreenCapture::~ScreenCapture() = default;

bool ScreenCapture::startCapture()
{
    if (!m_bgItem) {
        m_bgItem = new ScreenCapturebgItem(this);
        // Queued: the picker closes after the mouse event that confirmed.
        connect(m_bgItem, &ScreenCapturebgItem::doCapture, this, &ScreenCapture::confirmCapture,
                Qt::QueuedConnection);
        connect(m_bgItem, &ScreenCapturebgItem::leaveCapture, this, &ScreenCapture::closeWindow);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        logError("ScreenCapture::startCapture no screen to pick from");
        return false;
    }
    const QRect area = desktopArea();
    // Grabbed before show(), or the picker could appear in its own picture.
    const QPixmap frozen = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    m_bgItem->setBackground(frozen);
    setGeometry(area);
    show();
    raise();
    activateWindow();
    // The cursor may be resting, so the window under it is highlighted without waiting for a move;
    // the mapping relies on the geometry set above.
    updateHighlight(mapFromGlobal(QCursor::pos()));
    return true;
}

void ScreenCapture::setSelectedRect(const QRect& rect)
{
    // From picker to desktop coordinates: with the picker's origin at (-1920, 0), a selection at
    // (100, 50) becomes (-1820, 50).
    m_selectedRect = rect.translated(geometry().topLeft());
}

void ScreenCapture::forgetWindows()
{
    m_hoverWindow = 0;
    m_lastWindow = 0;
    m_lastRect = QRect();
}

// Sets m_hoverWindow only for a window other than the last highlighted one. Zero with a rectangle
// returned means still the same window; zero with an empty one means no window, and
// updateHighlight then clears.
QRect ScreenCapture::windowUnderCursor(QPoint pos)
{
    m_hoverWindow = 0;
    if (!m_windows)
        return QRect();
    const std::optional<X11WindowAtPoint> found =
        m_windows->windowAt(mapToGlobal(pos), static_cast<Window>(winId()));
    if (!found || found->desktop)
        return QRect();
    if (found->window == m_lastWindow)
        return m_lastRect;
    m_hoverWindow = found->window;
    m_lastRect = found->rect.translated(-geometry().topLeft());
    return m_lastRect;
}

void ScreenCapture::updateHighlight(QPoint pos)
{
    if (!m_bgItem)
        return;
    GLScreenCaptureItem* selection = m_bgItem->selectionItem();
    const QRect found = windowUnderCursor(pos);
    if (!found.isEmpty() && m_hoverWindow != 0 && m_hoverWindow != m_lastWindow) {
        m_lastWindow = m_hoverWindow;
        selection->setHasWindow(true);
        // A window reaching past the desktop is highlighted only where the picker covers it;
        // m_lastRect keeps the full rectangle.
        selection->setWindowRect(m_lastRect.intersected(rect()));
        update();
    } else if (found.isEmpty() && m_hoverWindow == 0 && m_lastWindow != 0) {
        m_bgItem->clear();
    }
}

void ScreenCapture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bgItem)
        m_bgItem->setSceneRect(rect());
}

void ScreenCapture::paintEvent(QPaintEvent*)
{
    if (!m_bgItem)
        return;
    QPainter painter(this);
    m_bgItem->paint(&painter);
}

void ScreenCapture::mousePressEvent(QMouseEvent* event)
{
    if (m_bgItem)
        m_bgItem->mousePress(event);
}

void ScreenCapture::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bgItem)
        return;
    if (m_bgItem->state() == ScreenCapturebgItem::Hovering)
        updateHighlight(event->position().toPoint());
    if (event->buttons() & Qt::LeftButton)
        m_bgItem->mouseMove(event);
    else
        m_bgItem->hoverMove(event);
}

void ScreenCapture::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bgItem)
        m_bgItem->mouseRelease(event);
}

void ScreenCapture::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_bgItem)
        m_bgItem->mouseDoubleClick(event);
}

void ScreenCapture::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        closeWindow();
}

void ScreenCapture::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Stay in sight, but leave the focus where the user put it.
    if (isVisible())
        QMetaObject::invokeMethod(this, "bringToTop", Qt::QueuedConnection);
}

// focusOutEvent calls this by its name as a string, so a rename would still compile but the call
// would fail at run time.
void ScreenCapture::bringToTop()
{
    overlaywindow::keepOnTop(this);
}

void ScreenCapture::confirmCapture()
{
    m_finished = true;
    closeCapture();
}

void ScreenCapture::closeWindow()
{
    closeCapture();
}

void ScreenCapture::closeCapture()
{
    // Escape and a queued confirmation can both get here; only the first one closes and reports.
    if (m_closing)
        return;
    m_closing = true;
    // Off the screen before it reports: the box, its tool bar and the
    // capture that come next must not lie under a picker the window manager
    // has not taken down yet, nor capture its frozen picture.
    close();
    // Members are still usable here, as WA_DeleteOnClose defers the deletion to the event loop.
    Q_EMIT sigFinished(m_finished);
    logInfo("ScreenCapture::closeCapture %d", m_finished ? 1 : 0);
    // Later: this may run inside one of the item's own handlers.
    if (m_bgItem)
        m_bgItem->deleteLater();
    m_bgItem = nullptr;
    forgetWindows();
}
