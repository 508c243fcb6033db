/*
 * Keeps a copy of the pointer's image and blends it into frames. The constructor subscribes to
 * cursor changes; a change event only marks the copy stale, and the next draw fetches the new
 * image before it asks for the position. Without XFixes 2 events are ignored and frames stay as
 * they are.
 */
#include "x11cursor.h"

#include "cursorblend.h"
#include "framebuffer.h"
#include "logger.h"

#include <X11/extensions/Xfixes.h>

X11Cursor::X11Cursor(Display* display) : m_display(display), m_root(DefaultRootWindow(display))
{
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // XFixes answers cursor requests only once the version was asked.
    if (!XFixesQueryExtension(m_display, &m_eventBase, &errorBase) || !XFixesQueryVersion(m_display, &major, &minor) ||
        major < 2) {
        logWarning("X11Cursor XFixes 2 is missing; frames go out without the pointer");
        return;
    }
    XFixesSelectCursorInput(m_display, m_root, XFixesDisplayCursorNotifyMask);
    m_available = true;
}

void X11Cursor::handleEvent(const XEvent& event)
{
    // The server assigns extension event numbers at run time, hence the offset from the base it
    // reported.
    if (m_available && event.type == m_eventBase + XFixesCursorNotify)
        m_changed = true;
}

void X11Cursor::fetchImage()
{
    // Cleared even if the fetch fails: the size is then 0, and no pointer is drawn until the next
    // change event.
    m_changed = false;
    XFixesCursorImage* image = XFixesGetCursorImage(m_display);
    if (!image) {
        m_width = m_height = 0;
        return;
    }
    m_width = image->width;
    m_height = image->height;
    m_hotX = image->xhot;
    m_hotY = image->yhot;
    // Xlib hands 32-bit pixels in longs, which are 64 bits here.
    m_argb.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    for (size_t i = 0; i < m_argb.size(); ++i)
        m_argb[i] = static_cast<uint32_t>(image->pixels[i]);
    XFree(image);
}

void X11Cursor::drawInto(FrameBuffer& buffer, QPoint frameOrigin)
{
    if (!m_available)
        return;
    if (m_changed)
        fetchImage();
    if (m_width == 0 || m_height == 0)
        return;
    Window rootReturn = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen: no cursor in this frame.
    if (!XQueryPointer(m_display, m_root, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask))
        return;
    // With the pointer at root x 500, a hot spot of 4 and a frame starting at 300, the image's
    // left edge lands at 196.
    blendCursor(m_argb.data(), m_width, m_height, buffer.pixels.data(), buffer.width, buffer.height,
                rootX - m_hotX - frameOrigin.x(), rootY - m_hotY - frameOrigin.y());
}
