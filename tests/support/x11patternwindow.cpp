#include "x11patternwindow.h"

#include <X11/Xlib.h>

#include <chrono>
#include <ctime>
#include <pthread.h>

namespace testsupport {

namespace {

Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

X11PatternWindow::X11PatternWindow(const std::string& display, const Geometry& where, int stepsPerSecond,
                                   int crossingMs)
    : m_geometry(where), m_stepsPerSecond(stepsPerSecond > 0 ? stepsPerSecond : 30), m_crossingMs(crossingMs)
{
    // The painting thread owns this connection alone.
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return;
    m_display = x;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = kQuadrant[0];
    m_window = XCreateWindow(x, DefaultRootWindow(x), where.x, where.y, unsigned(where.width), unsigned(where.height),
                             0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XStoreName(x, m_window, "Pattern");
    XMapWindow(x, m_window);
    XSync(x, False);
    m_painter = std::thread(&X11PatternWindow::paint, this);
}

X11PatternWindow::~X11PatternWindow()
{
    m_stop = true;
    if (m_painter.joinable())
        m_painter.join();
    if (m_display) {
        Display* x = asDisplay(m_display);
        if (m_window)
            XDestroyWindow(x, m_window);
        XCloseDisplay(x);
    }
}

uint32_t X11PatternWindow::quadrantColourAt(int x, int y) const
{
    const int column = x < m_geometry.width / 2 ? 0 : 1;
    const int row = y < m_geometry.height / 2 ? 0 : 1;
    return kQuadrant[row * 2 + column];
}

double X11PatternWindow::painterCpuSeconds() const
{
    if (m_stop || !m_painter.joinable())
        return m_painterCpuAtEnd;
    clockid_t clock;
    timespec used{};
    if (pthread_getcpuclockid(const_cast<std::thread&>(m_painter).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) + used.tv_nsec / 1e9;
}

void X11PatternWindow::paint()
{
    using Clock = std::chrono::steady_clock;
    Display* x = asDisplay(m_display);
    const int width = m_geometry.width;
    const int height = m_geometry.height;
    const Pixmap canvas =
        XCreatePixmap(x, m_window, unsigned(width), unsigned(height), unsigned(DefaultDepth(x, DefaultScreen(x))));
    const GC gc = XCreateGC(x, canvas, 0, nullptr);
    const auto fill = [&](uint32_t rgb, int left, int top, int w, int h) {
        XSetForeground(x, gc, rgb);  // 24-bit TrueColor: the pixel is 0xRRGGBB
        XFillRectangle(x, canvas, gc, left, top, unsigned(w), unsigned(h));
    };
    const auto start = Clock::now();
    const auto period = std::chrono::microseconds(1000000 / m_stepsPerSecond);
    const int travel = width - boxSide();
    for (long step = 0; !m_stop; ++step) {
        const long elapsedMs =
            long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        const int boxLeft = int(travel * (elapsedMs % m_crossingMs) / m_crossingMs);

        fill(kQuadrant[0], 0, 0, width / 2, height / 2);
        fill(kQuadrant[1], width / 2, 0, width - width / 2, height / 2);
        fill(kQuadrant[2], 0, height / 2, width / 2, height - height / 2);
        fill(kQuadrant[3], width / 2, height / 2, width - width / 2, height - height / 2);
        fill(kBox, boxLeft, boxTop(), boxSide(), boxSide());
        XCopyArea(x, canvas, m_window, gc, 0, 0, unsigned(width), unsigned(height), 0, 0);
        XFlush(x);
        std::this_thread::sleep_until(start + period * (step + 1));
    }
    XFreeGC(x, gc);
    XFreePixmap(x, canvas);
    XSync(x, False);
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    m_painterCpuAtEnd = double(used.tv_sec) + used.tv_nsec / 1e9;
}

} // namespace testsupport
