/*
 * Sorts Xlib's process-wide callbacks by display and thread. An X error goes to the thread's
 * innermost trap if that watches the display, else to the log for an adopted display or to the
 * replaced handler for a foreign one. A lost connection sets the flag given to adopt and may then
 * leave the Xlib call by an exception. Traps and loss choices nest by saving the thread's previous
 * value and restoring it, so they must end in reverse order of creation, on the thread that made
 * them.
 */
#include "x11errortrap.h"

#include "locked.h"
#include "logger.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

XErrorHandler g_previousErrorHandler = nullptr;
XIOErrorHandler g_previousIOErrorHandler = nullptr;

Locked<std::vector<Display*>> g_owned;

thread_local X11ErrorTrap* t_trap = nullptr;
thread_local Display* t_trapDisplay = nullptr;
thread_local bool t_leaveOnLoss = false;

bool isOwned(Display* display)
{
    const auto owned = g_owned.lock();
    return std::find(owned->begin(), owned->end(), display) != owned->end();
}

int onIOError(Display* display)
{
    if (!isOwned(display))
        return g_previousIOErrorHandler ? g_previousIOErrorHandler(display) : 0;
    logError("X11ErrorTrap connection to the X server lost");
    return 0;
}

// Called after onIOError, on our displays only, in place of Xlib's exit.
void onIOErrorExit(Display*, void* userData)
{
    // Stored before the throw, so that destructors run by the unwinding already see the connection
    // as lost and send nothing more.
    if (auto* lost = static_cast<std::atomic<bool>*>(userData))
        lost->store(true, std::memory_order_release);
    if (t_leaveOnLoss)
        throw X11ConnectionLost();
}

// Xlib keeps its handlers for the whole process, and ours live in this
// library's code: when the library is unloaded (or the program ends) the
// ones they replaced are put back, unless someone came after ours.
class HandlerInstall {
public:
    ~HandlerInstall()
    {
        if (!m_installed)
            return;
        // Xlib can only swap handlers, not show the current one. If the handler swapped out is not
        // ours, someone installed it later, and it goes back in.
        const XErrorHandler error = XSetErrorHandler(g_previousErrorHandler);
        if (error != m_ours)
            XSetErrorHandler(error);
        const XIOErrorHandler ioError = XSetIOErrorHandler(g_previousIOErrorHandler);
        if (ioError != &onIOError)
            XSetIOErrorHandler(ioError);
    }

    // The handler is passed in because onError is private to X11ErrorTrap and cannot be named
    // here.
    void once(XErrorHandler ours)
    {
        std::call_once(m_once, [this, ours] {
            m_ours = ours;
            g_previousErrorHandler = XSetErrorHandler(ours);
            g_previousIOErrorHandler = XSetIOErrorHandler(&onIOError);
            m_installed = true;
        });
    }

private:
    std::once_flag m_once;
    XErrorHandler m_ours = nullptr;
    bool m_installed = false;
};

HandlerInstall g_handlers;

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : m_display(display), m_outerTrap(t_trap), m_outerDisplay(t_trapDisplay)
{
    t_trap = this;
    t_trapDisplay = display;
}

X11ErrorTrap::~X11ErrorTrap()
{
    t_trap = m_outerTrap;
    t_trapDisplay = m_outerDisplay;
}

int X11ErrorTrap::sync()
{
    // During this round trip Xlib calls onError for the errors still pending; False keeps the
    // queued events.
    XSync(m_display, False);
    return m_errorCode;
}

int X11ErrorTrap::onError(Display* display, XErrorEvent* event)
{
    if (t_trap && t_trapDisplay == display) {
        if (t_trap->m_errorCode == 0)
            t_trap->m_errorCode = event->error_code;
        return 0;
    }
    if (!isOwned(display))
        return g_previousErrorHandler ? g_previousErrorHandler(display, event) : 0;
    logWarning("X11ErrorTrap unexpected X error, error = %d, request = %d.%d", event->error_code,
               event->request_code, event->minor_code);
    return 0;
}

void X11ErrorTrap::adopt(Display* display, std::atomic<bool>* lost)
{
    g_handlers.once(&X11ErrorTrap::onError);
    XSetIOErrorExitHandler(display, &onIOErrorExit, lost);
    g_owned.lock()->push_back(display);
}

void X11ErrorTrap::forget(Display* display)
{
    auto owned = g_owned.lock();
    owned->erase(std::remove(owned->begin(), owned->end(), display), owned->end());
}

X11OnLoss::X11OnLoss(Choice choice) : m_outerLeaves(t_leaveOnLoss)
{
    t_leaveOnLoss = choice == Leave;
}

X11OnLoss::~X11OnLoss()
{
    t_leaveOnLoss = m_outerLeaves;
}
