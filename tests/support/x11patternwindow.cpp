/*
 * Paints four coloured quadrants and a sliding box into an off-screen pixmap, then copies the
 * result to the window at a steady pace. The painting loop runs on the thread of the
 * X11PaintedWindow and reads only the geometry and timing set before that thread starts.
 * quadrantColourAt() splits the picture at the same halves as the painting, so a test can compare
 * captured pixels with it.
 */
#include "x11patternwindow.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace testsupport {

// A step rate of zero or less becomes 30. The crossing time is taken as given and must be
// positive, since the painting divides by it.
X11PatternWindow::X11PatternWindow(const std::string& display, const Geometry& where, int stepsPerSecond,
                                   int crossingMs)
    : m_geometry(where), m_stepsPerSecond(stepsPerSecond > 0 ? stepsPerSecond : 30), m_crossingMs(crossingMs)
{
    X11PaintedWindow::Placement placement;
    placement.area = where;
    placement.background = kQuadrant[0];
    placement.title = "Pattern";
    // Created last, because the painter may start reading the other members before this statement
    // ends.
    m_window = std::make_unique<X11PaintedWindow>(
        display, placement,
        [this](void* connection, unsigned long window, const std::atomic<bool>& stop) {
            paint(connection, window, stop);
        });
}

X11PatternWindow::~X11PatternWindow() = default;

uint32_t X11PatternWindow::quadrantColourAt(int x, int y) const
{
    // The middle pixel belongs to the right half: at width 1280, x 639 is left and 640 is right.
    // Rows split alike.
    const int column = x < m_geometry.width / 2 ? 0 : 1;
    const int row = y < m_geometry.height / 2 ? 0 : 1;
    return kQuadrant[row * 2 + column];
}

void X11PatternWindow::paint(void* display, unsigned long window, const std::atomic<bool>& stop) const
{
    using Clock = std::chrono::steady_clock;
    Display* x = static_cast<Display*>(display);
    const int width = m_geometry.width;
    const int height = m_geometry.height;
    // The pixmap takes the screen's default depth because XCopyArea demands equal depths on both
    // sides.
    const Pixmap canvas =
        XCreatePixmap(x, window, unsigned(width), unsigned(height), unsigned(DefaultDepth(x, DefaultScreen(x))));
    const GC gc = static_cast<GC>(X11PaintedWindow::quietGraphicsContext(x, canvas));
    const auto fill = [&](uint32_t rgb, int left, int top, int w, int h) {
        XSetForeground(x, gc, rgb);  // 24-bit TrueColor: the pixel is 0xRRGGBB
        XFillRectangle(x, canvas, gc, left, top, unsigned(w), unsigned(h));
    };
    const auto start = Clock::now();
    const auto period = std::chrono::microseconds(1000000 / m_stepsPerSecond);
    const int travel = width - boxSide();
    for (long step = 0; !stop; ++step) {
        const long elapsedMs =
            long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        // The position follows the clock, not the step number, so a late step does not slow the
        // box. In a 1280x720 window the side is 90 and the travel 1190; 1150 ms into a 2300 ms
        // crossing the box is at 595, and at 2300 ms it is back at 0.
        const int boxLeft = int(travel * (elapsedMs % m_crossingMs) / m_crossingMs);

        fill(kQuadrant[0], 0, 0, width / 2, height / 2);
        // Subtracting the half gives the right and lower quadrants the odd pixel: width 641 splits
        // into 320 and 321.
        fill(kQuadrant[1], width / 2, 0, width - width / 2, height / 2);
        fill(kQuadrant[2], 0, height / 2, width / 2, height - height / 2);
        fill(kQuadrant[3], width / 2, height / 2, width - width / 2, height - height / 2);
        fill(kBox, boxLeft, boxTop(), boxSide(), boxSide());
        XCopyArea(x, canvas, window, gc, 0, 0, unsigned(width), unsigned(height), 0, 0);
        // Xlib buffers requests, so without the flush the picture could wait there through the
        // sleep.
        XFlush(x);
        // Deadlines count from the start, so drawing time does not add up to a drift.
        std::this_thread::sleep_until(start + period * (step + 1));
    }
    XFreeGC(x, gc);
    XFreePixmap(x, canvas);
    XSync(x, False);
}

} // namespace testsupport
