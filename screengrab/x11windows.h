#pragma once
// Facts about the windows on an X display, read through a connection that
// the caller owns: whether a window exists, where it lies on the root
// window, the list of application windows, and bringing one to the front.

// Qt's headers come before Xlib's, whose macros (None, Bool, ...) clash with Qt's names.
#include <QMargins>
#include <QRect>
#include <QSize>

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct X11WindowInfo {
    Window window = 0;
    uint32_t pid = 0;        // _NET_WM_PID; 0 when the window does not say
    std::string title;       // UTF-8; empty when it has none
    std::string executable;  // file name of the owning process; empty when unknown
    bool viewable = false;   // mapped, and shown on the screen
    bool minimised = false;  // iconic, or hidden by the window manager
    bool desktopOrDock = false; // the desktop itself, a panel or a dock
};

// Where a window lies and how its pixels are made, as read in one go.
struct X11WindowGeometry {
    QRect rootRect;       // the inside on the root window, without the border
    int borderWidth = 0;
    int depth = 0;
    Visual* visual = nullptr;
    bool viewable = false; // mapped, and every ancestor too
};

// The top-level window seen at a point of the root window.
struct X11WindowAtPoint {
    Window window = 0; // the top-level (a window manager's frame, if any)
    QRect rect;        // its outer area on the root window
    bool desktop = false; // the desktop window: no application is there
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
    // All of it, or nothing when the window is gone.
    std::optional<X11WindowGeometry> geometryOf(Window window);
    // What the window manager's frame adds around the window (title bar and
    // borders): its _NET_FRAME_EXTENTS, else the frame window's area around
    // it; none without a frame or when the window is gone. As read: any
    // client may set the property, so the caller bounds it.
    QMargins frameExtentsOf(Window window);
    // The application windows: the window manager's client list
    // (_NET_CLIENT_LIST), else the children of the root window.
    std::vector<X11WindowInfo> topLevelWindows();
    // The same windows one by one, until `visit` answers false.
    void forEachTopLevelWindow(const std::function<bool(const X11WindowInfo&)>& visit);
    // Mapped and shown; false on another workspace, minimised or gone.
    bool isViewable(Window window);
    // Iconic (WM_STATE) or hidden by the window manager (_NET_WM_STATE_HIDDEN).
    bool isMinimised(Window window);
    // The topmost viewable top-level window at `point` (root coordinates),
    // leaving out `skip` and the frame that holds it; nothing when none is there.
    std::optional<X11WindowAtPoint> windowAt(QPoint point, Window skip);
    // Restores the window when it is minimised and raises it (through the
    // window manager when there is one).
    void activate(Window window);

private:
    Atom atom(const char* name);
    std::vector<Window> clientList();
    Window clientWindowOf(Window frame);
    std::string titleOf(Window window);
    uint32_t pidOf(Window window);
    // The 32-bit items of a property of that type; none when it is missing
    // or of another type.
    std::vector<unsigned long> longsOf(Window window, Atom property, Atom type, long maxItems);
    bool hasWmState(Window window);
    std::vector<Atom> atomListOf(Window window, const char* property);
    bool hasWindowType(Window window, std::initializer_list<const char*> typeNames);
    bool isIconic(Window window);
    // The child of the root that holds the window (its frame under a
    // reparenting window manager); the window itself on the root; 0 when gone.
    Window topLevelOf(Window window);

    Display* m_display;
    Window m_root;
};
