#pragma once
// X errors and lost servers on our own display connections. Xlib's handlers
// are process-wide: ours are installed once, from whichever thread comes
// first, and pass everything about displays that are not ours on to the
// handlers they replaced. An error on one of ours is caught by the trap that
// the thread holds at the time, or logged; a lost server is logged and marks
// the connection lost. Neither ends the process.

#include <X11/Xlib.h>

#include <atomic>

class X11ErrorTrap {
public:
    // Catches the errors of `display` that arrive on this thread while the
    // trap lives; an inner trap catches them while it lives.
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has handled every request sent so far, then
    // answers the first error caught (0: none).
    int sync();
    int errorCode() const { return m_errorCode; }

    // Makes a display ours; `lost` is set when its server goes away.
    static void adopt(Display* display, std::atomic<bool>* lost);
    static void forget(Display* display);

private:
    static int onError(Display* display, XErrorEvent* event);

    Display* m_display;
    X11ErrorTrap* m_outerTrap;
    Display* m_outerDisplay;
    int m_errorCode = 0;
};
