/*
 * Sends input through XTEST on one X connection that lasts as long as the object. The public steps
 * queue fake events and then call flush(), which has the server process them before the
 * application's events are run. click() and drag() are composed of moveTo(), press() and
 * release(), so their parts settle one after another.
 */
#include "x11input.h"

#include "qtwait.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace viewkittest {

namespace {
constexpr int kSettleMs = 60;
constexpr int kDragSteps = 4;
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;
} // namespace

XInput::XInput()
    : m_display(XOpenDisplay(nullptr))
{
}

XInput::~XInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XInput::flush()
{
    XSync(m_display, False);
    testsupport::runEventsFor(kSettleMs);
}

void XInput::moveTo(const QPoint& global)
{
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), 0);
    flush();
}

void XInput::press(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), True, 0);
    flush();
}

void XInput::release(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), False, 0);
    flush();
}

void XInput::click(const QPoint& global, int button)
{
    moveTo(global);
    press(button);
    release(button);
}

void XInput::doubleClick(const QPoint& global)
{
    // The four button events go out with no settling between them, so the wait adds nothing to the
    // interval between the two clicks.
    moveTo(global);
    XTestFakeButtonEvent(m_display, 1, True, 0);
    XTestFakeButtonEvent(m_display, 1, False, 0);
    XTestFakeButtonEvent(m_display, 1, True, 0);
    XTestFakeButtonEvent(m_display, 1, False, 0);
    flush();
}

void XInput::wheel(const QPoint& global, int notches)
{
    moveTo(global);
    const unsigned button = notches > 0 ? kWheelUp : kWheelDown;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        XTestFakeButtonEvent(m_display, button, True, 0);
        XTestFakeButtonEvent(m_display, button, False, 0);
        flush();
    }
}

void XInput::drag(const QPoint& from, const QPoint& delta)
{
    moveTo(from);
    press();
    // Multiplying before dividing makes the last step land exactly on from + delta.
    for (int i = 1; i <= kDragSteps; ++i)
        moveTo(from + delta * i / kDragSteps);
    release();
}

} // namespace viewkittest
