#pragma once
// A person at the program's X display, for tests that run the whole
// program in its own process: it finds the program's windows by their
// titles, clicks and types through XTEST, and photographs what the screen
// shows. Every input waits until the server has processed it.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

struct _XDisplay;

namespace programtest {

class X11Desk {
public:
    explicit X11Desk(const std::string& display);
    ~X11Desk();
    X11Desk(const X11Desk&) = delete;
    X11Desk& operator=(const X11Desk&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // The first viewable window below the root whose title (_NET_WM_NAME,
    // else WM_NAME) is `title`; 0 when there is none.
    unsigned long findWindow(const QString& title) const;
    // The first viewable window whose WM_CLASS instance or class is `name`.
    unsigned long findWindowOfClass(const std::string& name) const;
    unsigned long waitForWindow(const QString& title, std::chrono::milliseconds timeout) const;
    // The first viewable window below the root of that size: the program's
    // windows without a title (the region box, its tool bar, the tips).
    unsigned long findWindowOfSize(const QSize& size) const;
    unsigned long waitForWindowOfSize(const QSize& size, std::chrono::milliseconds timeout) const;
    // The topmost viewable window of the screen that covers `global`; 0 when
    // only the root does. Under a window manager, a managed window's frame.
    unsigned long windowAt(const QPoint& global) const;
    // Whether `window` (its frame, when it has one) is what lies on top at
    // `global`: what a person sees there and what a click there reaches.
    bool isOnTopAt(unsigned long window, const QPoint& global) const;
    // Where the window lies on the screen; empty when it is gone.
    QRect geometry(unsigned long window) const;
    // The same with what a window manager puts around it (its frame).
    QRect frameGeometry(unsigned long window) const;
    bool isViewable(unsigned long window) const;
    // Asks for the window's place as its program would (under a window
    // manager, that of its frame) and waits until the window lies there.
    bool placeWindow(unsigned long window, const QPoint& topLeft, std::chrono::milliseconds timeout);

    void moveTo(const QPoint& global);
    // The pointer rests in the screen's bottom right corner, off every
    // window (no tip shows, nothing is hovered, no cursor in a capture).
    void restPointer();
    void click(const QPoint& global, int button = 1);
    // A drag: the button goes down at `from`, the pointer moves through
    // `steps`, one event each, and the button comes up at the last of them.
    void drag(const QPoint& from, const std::vector<QPoint>& steps);
    // One notch of the wheel over `global`.
    void scrollUp(const QPoint& global);
    // Letters, digits and spaces, as a keyboard types them.
    void type(const std::string& text);
    // One key by its keysym name ("Return", "Tab", "Up").
    void press(const char* keysymName);

    QImage grab(const QRect& area) const;
    // Saves that part of the screen as a PNG; false when it cannot.
    bool save(const QRect& area, const QString& path) const;
    QSize screenSize() const;
    // Waits until that part of the screen shows the same picture twice in a
    // row (a window drawn, a list at rest); false when it kept changing.
    bool waitUntilStill(const QRect& area, std::chrono::milliseconds timeout) const;

private:
    void key(unsigned int keycode, bool down);
    void button(int button, bool down);
    void sync();

    _XDisplay* m_display = nullptr;
};

} // namespace programtest
