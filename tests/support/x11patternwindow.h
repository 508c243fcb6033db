#pragma once
// A window on a test's X display that shows a known, moving picture: four
// quadrants of fixed colours and a square box that slides from left to
// right along the middle of the window, again and again. Each step is drawn
// off screen and copied to the window in one request, so a capture never
// sees half a picture. The window has its own connection and painting thread.

#include "x11paintedwindow.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

class X11PatternWindow {
public:
    using Geometry = X11WindowArea;

    // Colours 0xRRGGBB of the quadrants (top left, top right, bottom left,
    // bottom right) and of the box.
    static constexpr uint32_t kQuadrant[4] = {0xD02020, 0x20B030, 0x2040D0, 0xF0F0F0};
    static constexpr uint32_t kBox = 0xF0E020;

    // Opens `display` and maps the window there; the box moves `stepsPerSecond`
    // times a second and crosses the window in `crossingMs`.
    X11PatternWindow(const std::string& display, const Geometry& where, int stepsPerSecond = 30,
                     int crossingMs = 2300);
    ~X11PatternWindow();
    X11PatternWindow(const X11PatternWindow&) = delete;
    X11PatternWindow& operator=(const X11PatternWindow&) = delete;

    bool isOpen() const { return m_window->isOpen(); }
    unsigned long windowId() const { return m_window->windowId(); }
    const Geometry& geometry() const { return m_geometry; }

    // The box: its side, and the band of rows it moves in.
    int boxSide() const { return m_geometry.height / 8; }
    int boxTop() const { return (m_geometry.height - boxSide()) / 2; }
    // The colour the picture has at (x, y) outside the box's band.
    uint32_t quadrantColourAt(int x, int y) const;
    // CPU time the painting thread has used, so that measurements of the
    // process can leave it out.
    double painterCpuSeconds() const { return m_window->painterCpuSeconds(); }

private:
    void paint(void* display, unsigned long window, const std::atomic<bool>& stop) const;

    Geometry m_geometry;
    int m_stepsPerSecond;
    int m_crossingMs;
    std::unique_ptr<X11PaintedWindow> m_window;  // last: its painter reads the rest
};

} // namespace testsupport
