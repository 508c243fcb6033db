/*
 * Opens an X connection, maps a window on it and hands both to a painter running on its own
 * thread. The constructor finishes its own Xlib calls before that thread starts, and the
 * destructor resumes them only after joining it, so the connection is never used by two threads at
 * once. The painter's CPU time comes from its live thread clock while it runs and from a stored
 * value after it was told to stop.
 */
#include "x11paintedwindow.h"

#include <X11/Xlib.h>

#include <ctime>
#include <pthread.h>

namespace testsupport {

namespace {

double cpuSecondsOf(clockid_t clock)
{
    timespec used{};
    if (clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) + used.tv_nsec / 1e9;
}

} // namespace

X11PaintedWindow::X11PaintedWindow(const std::string& display, const Placement& where, Painter painter)
{
    // Without a display the object stays closed: the window id remains 0 and no painter starts.
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return;
    m_display = x;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = where.background;
    attributes.override_redirect = where.overrideRedirect ? True : False;
    const X11WindowArea& area = where.area;
    const Window parent = where.parent ? where.parent : DefaultRootWindow(x);
    m_window = XCreateWindow(x, parent, area.x, area.y, unsigned(area.width), unsigned(area.height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                             &attributes);
    XStoreName(x, m_window, where.title);
    XMapRaised(x, m_window);
    // Waits until the server has handled the requests, so the window exists before the painter or
    // another client uses its id.
    XSync(x, False);
    m_painter = std::thread([this, painter = std::move(painter)] {
        painter(m_display, m_window, m_stop);
        // Taken as the thread's last act, because its clock is gone once it has been joined.
        m_painterCpuAtEnd = cpuSecondsOf(CLOCK_THREAD_CPUTIME_ID);
    });
}

X11PaintedWindow::~X11PaintedWindow()
{
    // The order matters: the painter has to see the flag for join to return, and it may draw until
    // then, so window and connection go last.
    m_stop = true;
    if (m_painter.joinable())
        m_painter.join();
    if (m_display) {
        Display* x = static_cast<Display*>(m_display);
        if (m_window)
            XDestroyWindow(x, m_window);
        XCloseDisplay(x);
    }
}

void* X11PaintedWindow::quietGraphicsContext(void* display, unsigned long drawable)
{
    XGCValues values{};
    values.graphics_exposures = False;
    return XCreateGC(static_cast<Display*>(display), drawable, GCGraphicsExposures, &values);
}

double X11PaintedWindow::painterCpuSeconds() const
{
    if (m_stop || !m_painter.joinable())
        return m_painterCpuAtEnd;
    clockid_t clock;
    if (pthread_getcpuclockid(const_cast<std::thread&>(m_painter).native_handle(), &clock) != 0)
        return 0;
    return cpuSecondsOf(clock);
}

} // namespace testsupport
