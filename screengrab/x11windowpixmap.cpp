#include "x11windowpixmap.h"

#include "logger.h"
#include "x11connection.h"
#include "x11errortrap.h"
#include "x11windows.h"

#include <X11/extensions/Xcomposite.h>

namespace {

bool offersNamedPixmaps(Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 2;
    return XCompositeQueryExtension(display, &eventBase, &errorBase) &&
           XCompositeQueryVersion(display, &major, &minor) && (major > 0 || minor >= 2);
}

} // namespace

X11WindowPixmap::X11WindowPixmap(const X11Connection& connection, Window window)
    : m_connection(connection), m_display(connection.display()), m_window(window)
{
    if (!offersNamedPixmaps(m_display)) {
        logInfo("X11WindowPixmap Composite is missing: the followed window is copied from the screen");
        return;
    }
    X11ErrorTrap trap(m_display);
    // Structure events tell when the window is mapped again.
    XSelectInput(m_display, window, StructureNotifyMask);
    XCompositeRedirectWindow(m_display, window, CompositeRedirectAutomatic);
    const int error = trap.sync();
    m_redirected = error == 0;
    if (!m_redirected)
        logWarning("X11WindowPixmap cannot redirect 0x%lx, error = %d: it is copied from the screen", window, error);
}

X11WindowPixmap::~X11WindowPixmap()
{
    const X11OnLoss returns(X11OnLoss::Return);
    // A server that went away took the pixmap and the redirect with it.
    if (m_connection.isLost())
        return;
    freePixmap();
    if (m_redirected) {
        // A window destroyed meanwhile answers BadWindow: nothing to undo then.
        X11ErrorTrap trap(m_display);
        XCompositeUnredirectWindow(m_display, m_window, CompositeRedirectAutomatic);
        XSelectInput(m_display, m_window, NoEventMask);
        trap.sync();
    }
}

void X11WindowPixmap::freePixmap()
{
    if (m_pixmap != 0) {
        XFreePixmap(m_display, m_pixmap);
        m_pixmap = 0;
        m_size = QSize();
    }
}

void X11WindowPixmap::handleEvent(const XEvent& event)
{
    if (event.type == MapNotify && event.xmap.window == m_window)
        m_remapped = true;
}

Pixmap X11WindowPixmap::pixmapFor(const X11WindowGeometry& now)
{
    if (!m_redirected)
        return 0;
    const QSize size = now.rootRect.size() + QSize(2 * now.borderWidth, 2 * now.borderWidth);
    const bool current = m_pixmap != 0 && !m_remapped && size == m_size;
    // An unmapped window has no storage to name: its last picture stays.
    if (current || !now.viewable)
        return m_pixmap;

    X11ErrorTrap trap(m_display);
    const Pixmap named = XCompositeNameWindowPixmap(m_display, m_window);
    // The size it really has: the window may have changed since `now` was read.
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const bool measured = XGetGeometry(m_display, named, &root, &x, &y, &width, &height, &border, &depth) != 0;
    if (trap.sync() != 0 || !measured) {
        // Unmapped between the two reads (BadMatch): the next frame tries again.
        if (measured)
            XFreePixmap(m_display, named);
        return m_pixmap;
    }
    freePixmap();
    m_pixmap = named;
    m_size = QSize(static_cast<int>(width), static_cast<int>(height));
    m_remapped = false;
    return m_pixmap;
}
