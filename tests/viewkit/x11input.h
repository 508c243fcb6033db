#pragma once
// Real input on the test's X server through XTEST: the pointer moves, the
// buttons go down and up, the wheel turns (buttons 4 and 5); after each step
// the application gets a moment to see what the server did.

#include <QPoint>

struct _XDisplay;

namespace viewkittest {

class XInput {
public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    void moveTo(const QPoint& global);
    // X button numbers: 1 left, 2 middle, 3 right.
    void press(int button = 1);
    void release(int button = 1);
    void click(const QPoint& global, int button = 1);
    void doubleClick(const QPoint& global);
    // Notches away from the user (up) when positive, towards (down) when negative.
    void wheel(const QPoint& global, int notches);
    // Left button down at `from`, moved by `delta` in steps, released.
    void drag(const QPoint& from, const QPoint& delta);

private:
    void flush();

    _XDisplay* m_display;
};

} // namespace viewkittest
