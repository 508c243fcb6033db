#pragma once
// Facts about the windows on an X display, read through a connection that
// the caller owns: whether a window exists, where it lies on the root
// window, the list of application windows, and bringing one to the front.

// Qt's headers come before Xlib's, whose macros (None, Bool, ...) clash with Qt's names.
#include <QRect>
#include <QSize>

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct X11WindowInfo {
    Window window = 0;
    uint32_t pid = 0;        // _NET_WM_PID; 0 when the window does not say
    std::string title;       // UTF-8; empty when it has none
    std::string executable;  // file name of the owning process; empty when unknown
    bool viewable = false;   // mapped, and shown on the screen
};

class X11Windows {
public:
    explicit X11Windows(Display* display);

    QSize screenSize() const;
    // True while the window exists, mapped or not (a window on another
    // workspace is unmapped and still exists).
    bool exists(Window window);
    // The area the window covers on the root window, or nothing when it is gone.
    std::optional<QRect> rootRect(Window window);
    // The application windows: the window manager's client list
    // (_NET_CLIENT_LIST), else the children of the root window.
    std::vector<X11WindowInfo> topLevelWindows();
    // Restores the window when it is minimised and raises it (through the
    // window manager when there is one).
    void activate(Window window);

private:
    Atom atom(const char* name);
    std::vector<Window> clientList();
    Window clientWindowOf(Window frame);
    std::string titleOf(Window window);
    uint32_t pidOf(Window window);

    Display* m_display;
    Window m_root;
};
