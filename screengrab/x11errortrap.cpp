#include "x11errortrap.h"

#include "logger.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct OwnedDisplay {
    Display* display;
    std::atomic<bool>* lost;
};

std::once_flag g_installOnce;
XErrorHandler g_previousErrorHandler = nullptr;
XIOErrorHandler g_previousIOErrorHandler = nullptr;

std::mutex g_ownedLock;
std::vector<OwnedDisplay> g_owned;

thread_local X11ErrorTrap* t_trap = nullptr;
thread_local Display* t_trapDisplay = nullptr;

bool isOwned(Display* display)
{
    std::lock_guard<std::mutex> guard(g_ownedLock);
    return std::any_of(g_owned.begin(), g_owned.end(), [display](const OwnedDisplay& d) { return d.display == display; });
}

int onIOError(Display* display)
{
    if (!isOwned(display))
        return g_previousIOErrorHandler ? g_previousIOErrorHandler(display) : 0;
    logError("X11ErrorTrap connection to the X server lost");
    return 0;
}

// Called after onIOError returned; returning from here keeps the process.
void onIOErrorExit(Display* display, void* userData)
{
    if (auto* lost = static_cast<std::atomic<bool>*>(userData))
        lost->store(true, std::memory_order_release);
}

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
    std::call_once(g_installOnce, [] {
        g_previousErrorHandler = XSetErrorHandler(&X11ErrorTrap::onError);
        g_previousIOErrorHandler = XSetIOErrorHandler(&onIOError);
    });
    XSetIOErrorExitHandler(display, &onIOErrorExit, lost);
    std::lock_guard<std::mutex> guard(g_ownedLock);
    g_owned.push_back({display, lost});
}

void X11ErrorTrap::forget(Display* display)
{
    std::lock_guard<std::mutex> guard(g_ownedLock);
    g_owned.erase(std::remove_if(g_owned.begin(), g_owned.end(),
                                 [display](const OwnedDisplay& d) { return d.display == display; }),
                  g_owned.end());
}
