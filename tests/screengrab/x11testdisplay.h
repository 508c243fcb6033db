#pragma once
// A test's own connection to its Xvfb display: plain coloured windows
// (where asked, also under a window manager), the root window's colour,
// the pointer and its cursor.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

class X11TestDisplay {
public:
    explicit X11TestDisplay(const std::string& name);
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    Display* display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }

    // A mapped window filled with 0xRRGGBB; painted once this returns. A
    // depth of 32 gives it the server's A, R, G, B visual (opaque).
    Window createWindow(const QRect& area, uint32_t rgb, const std::string& title = {}, int depth = 24);
    void destroyWindow(Window window);
    void moveWindow(Window window, QPoint topLeft);
    void unmapWindow(Window window);
    void mapWindow(Window window);
    void resizeWindow(Window window, QSize size);
    // Fills the window with 0xRRGGBB from now on.
    void repaintWindow(Window window, uint32_t rgb);
    // The window's inside on the root window.
    QRect rootRect(Window window);
    void setRootColour(uint32_t rgb);
    void warpPointer(QPoint position);
    // A square cursor of one colour on the root window (and so on every
    // window without a cursor of its own).
    void setSquareCursor(int side, QPoint hotSpot, uint32_t rgb);
    // Waits until the server has handled everything sent so far.
    void sync();

private:
    Display* m_display = nullptr;
};
