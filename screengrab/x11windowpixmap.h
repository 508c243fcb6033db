#pragma once
// The own pixels of one window, through the Composite extension: the window
// is redirected automatically (the screen still shows it as before) and its
// off-screen storage is named as a pixmap, which holds the window's picture
// whatever lies over it. The server gives the window new storage when it is
// resized or mapped again, and the pixmap is named anew then; an unmapped
// window keeps its last pixmap, and so its last picture. Used on the
// capture thread's connection only; the pixmap and the redirect end with
// the object.

// Qt's headers come before Xlib's, whose macros (None, Bool, ...) clash with Qt's names.
#include <QSize>

#include <X11/Xlib.h>

class X11Connection;
struct X11WindowGeometry;

class X11WindowPixmap {
public:
    // Redirects the window when the server offers Composite 0.2 or later
    // (naming pixmaps came with it); otherwise isRedirected() stays false.
    X11WindowPixmap(const X11Connection& connection, Window window);
    ~X11WindowPixmap();
    X11WindowPixmap(const X11WindowPixmap&) = delete;
    X11WindowPixmap& operator=(const X11WindowPixmap&) = delete;

    bool isRedirected() const { return m_redirected; }
    // An event of the connection: the window mapped again needs a new pixmap.
    void handleEvent(const XEvent& event);
    // The pixmap holding the window's picture, for the window as `now`
    // describes it; 0 while the window has shown no picture since the redirect.
    Pixmap pixmapFor(const X11WindowGeometry& now);
    // The pixmap's size: the window with its border on every side.
    QSize size() const { return m_size; }

private:
    void freePixmap();

    const X11Connection& m_connection;
    Display* m_display;
    Window m_window;
    bool m_redirected = false;
    Pixmap m_pixmap = 0;
    QSize m_size;
    bool m_remapped = false;
};
