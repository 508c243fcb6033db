#include "x11connection.h"

#include "logger.h"
#include "x11errortrap.h"

#include <cstdlib>

X11Connection::X11Connection()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        const char* name = std::getenv("DISPLAY");
        logError("X11Connection cannot open the display, DISPLAY = %s", name ? name : "(unset)");
        return;
    }
    X11ErrorTrap::adopt(m_display, &m_lost);
}

X11Connection::~X11Connection()
{
    if (!m_display)
        return;
    const X11OnLoss returns(X11OnLoss::Return);
    // Errors still on their way arrive while the display is ours; closing
    // then has nothing left to report.
    if (!isLost()) {
        X11ErrorTrap trap(m_display);
        trap.sync();
    }
    X11ErrorTrap::forget(m_display);
    XCloseDisplay(m_display);
}

Window X11Connection::root() const
{
    return m_display ? DefaultRootWindow(m_display) : 0;
}
