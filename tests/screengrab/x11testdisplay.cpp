/*
 * Drives an X display over a connection of its own, so that a test can change what the code under
 * test sees. Each method that changes a window, the root or the pointer queues its Xlib requests
 * and then calls sync(), so the change is in force on the server when the method returns and other
 * connections can see it. The connection may have failed to open; callers check isOpen() before
 * anything else.
 */
#include "x11testdisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

X11TestDisplay::X11TestDisplay(const std::string& name) : m_display(XOpenDisplay(name.c_str()))
{
}

X11TestDisplay::~X11TestDisplay()
{
    if (m_display)
        XCloseDisplay(m_display);
}

Window X11TestDisplay::createWindow(const QRect& area, uint32_t rgb, const std::string& title, int depth)
{
    XSetWindowAttributes attributes {};
    attributes.background_pixel = rgb; // TrueColor: the pixel is 0xRRGGBB
    unsigned long mask = CWBackPixel;
    Visual* visual = CopyFromParent;
    XVisualInfo argb {};
    // Only a depth of 32 with a matching visual takes this branch. Any other value, the default 24
    // included, ends up with the root window's own depth and visual.
    if (depth == 32 && XMatchVisualInfo(m_display, DefaultScreen(m_display), 32, TrueColor, &argb)) {
        // Another depth than the parent's needs its own colour map and border.
        visual = argb.visual;
        // The top byte is alpha, set to full: 0x336699 becomes 0xFF336699.
        attributes.background_pixel = 0xFF000000u | rgb;
        attributes.colormap = XCreateColormap(m_display, root(), visual, AllocNone);
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    } else {
        depth = static_cast<int>(CopyFromParent);
    }
    const Window window =
        XCreateWindow(m_display, root(), area.x(), area.y(), static_cast<unsigned>(area.width()),
                      static_cast<unsigned>(area.height()), 0, depth, InputOutput, visual, mask, &attributes);
    if (!title.empty())
        XStoreName(m_display, window, title.c_str());
    // A window manager honours a position the user asked for.
    XSizeHints hints {};
    // USPosition and USSize mark the values as the user's own choice, not the program's.
    hints.flags = USPosition | USSize;
    hints.x = area.x();
    hints.y = area.y();
    hints.width = area.width();
    hints.height = area.height();
    XSetWMNormalHints(m_display, window, &hints);
    XMapWindow(m_display, window);
    sync();
    return window;
}

void X11TestDisplay::destroyWindow(Window window)
{
    XDestroyWindow(m_display, window);
    sync();
}

void X11TestDisplay::moveWindow(Window window, QPoint topLeft)
{
    XMoveWindow(m_display, window, topLeft.x(), topLeft.y());
    sync();
}

void X11TestDisplay::unmapWindow(Window window)
{
    XUnmapWindow(m_display, window);
    sync();
}

void X11TestDisplay::mapWindow(Window window)
{
    XMapWindow(m_display, window);
    sync();
}

void X11TestDisplay::resizeWindow(Window window, QSize size)
{
    XResizeWindow(m_display, window, static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()));
    sync();
}

void X11TestDisplay::repaintWindow(Window window, uint32_t rgb)
{
    XSetWindowBackground(m_display, window, rgb);
    // A new background does not change what is already on screen; clearing the window paints it at
    // once.
    XClearWindow(m_display, window);
    sync();
}

QRect X11TestDisplay::rootRect(Window window)
{
    XWindowAttributes attributes {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translating the window's own (0, 0) gives its inner corner on the root, even when a window
    // manager has put it inside a frame. If either call fails, the result is an empty rectangle.
    if (!XGetWindowAttributes(m_display, window, &attributes) ||
        !XTranslateCoordinates(m_display, window, root(), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, attributes.width, attributes.height);
}

void X11TestDisplay::setRootColour(uint32_t rgb)
{
    XSetWindowBackground(m_display, root(), rgb);
    XClearWindow(m_display, root());
    sync();
}

void X11TestDisplay::warpPointer(QPoint position)
{
    // With no source window the move is unconditional, and with the root as destination the
    // position is absolute.
    XWarpPointer(m_display, 0, root(), 0, 0, 0, 0, position.x(), position.y());
    sync();
}

void X11TestDisplay::setSquareCursor(int side, QPoint hotSpot, uint32_t rgb)
{
    // Source and mask all set: every pixel of the square shows the
    // foreground colour.
    const int bytesPerRow = (side + 7) / 8;
    // Bitmap rows are padded to whole bytes: a side of 20 needs (20 + 7) / 8 = 3 bytes a row, 60
    // in all.
    std::vector<char> bits(static_cast<size_t>(bytesPerRow * side), static_cast<char>(0xFF));
    const Pixmap shape = XCreateBitmapFromData(m_display, root(), bits.data(), static_cast<unsigned>(side),
                                               static_cast<unsigned>(side));
    XColor colour {};
    // X colours have 16 bits a channel. Multiplying by 257 repeats the byte, so 0xAA becomes
    // 0xAAAA and 0xFF becomes the full 0xFFFF.
    colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
    colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
    colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    XColor black {};
    const Cursor cursor = XCreatePixmapCursor(m_display, shape, shape, &colour, &black,
                                              static_cast<unsigned>(hotSpot.x()), static_cast<unsigned>(hotSpot.y()));
    XDefineCursor(m_display, root(), cursor);
    // The server keeps the cursor for as long as a window uses it, so the ids can be freed here.
    XFreeCursor(m_display, cursor);
    XFreePixmap(m_display, shape);
    sync();
}

void X11TestDisplay::sync()
{
    // False keeps events that are already queued; True would discard them.
    XSync(m_display, False);
}
