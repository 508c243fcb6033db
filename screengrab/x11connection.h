#pragma once
// One Xlib connection to the display named by $DISPLAY, owned by the thread
// that uses it (Xlib calls on one connection never run on two threads).

#include <X11/Xlib.h>

#include <atomic>

class X11Connection {
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The server went away: every further call fails at once.
    bool isLost() const { return m_lost.load(std::memory_order_acquire); }
    Display* display() const { return m_display; }
    Window root() const;

private:
    Display* m_display = nullptr;
    std::atomic<bool> m_lost{false};
};
