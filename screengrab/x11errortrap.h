#pragma once
// X errors and lost servers on our own display connections. Xlib's handlers
// are process-wide: ours are installed once, from whichever thread comes
// first, pass everything about displays that are not ours on to the
// handlers they replaced, and are put back when the library goes. An error
// on one of ours is caught by the trap that the thread holds at the time, or
// logged; a lost server is logged and marks the connection lost. Neither
// ends the process.
//
// A lost server is found inside some Xlib call, which lets go of the
// display's lock before it calls the handlers, since it expects them never
// to return (by default the process exits). Where the thread asked for it
// (X11OnLoss::Leave) the call is therefore left by X11ConnectionLost, which
// the thread catches where its work ends; elsewhere the handlers return,
// and the call lets go of the lock a second time on its way out.

#include <X11/Xlib.h>

#include <atomic>
#include <stdexcept>

class X11ConnectionLost : public std::runtime_error {
public:
    X11ConnectionLost() : std::runtime_error("the X server is gone") {}
};

// What a lost server does to this thread's Xlib calls while it lives: Leave
// ends the call that finds it with X11ConnectionLost, around a thread's
// work; Return lets it return, in destructors, which cannot be left by an
// exception. Return is also what a thread that holds neither gets.
class X11OnLoss {
public:
    enum Choice { Return = 1, Leave = 2 };

    explicit X11OnLoss(Choice choice);
    ~X11OnLoss();
    X11OnLoss(const X11OnLoss&) = delete;
    X11OnLoss& operator=(const X11OnLoss&) = delete;

private:
    bool m_outerLeaves;
};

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
