/*
 * Starts openbox on a display and finds out by X requests whether it is at work. The constructor
 * clears old root properties, starts the process and polls until openbox is announced and frames a
 * probe window. Later checks either look at a window's parent or send a request and wait for the
 * answer. Probe windows all come from one connection, which outlives the process.
 */
#include "openboxwm.h"

#include "polluntil.h"

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {

namespace {

constexpr int kStartTimeoutMs = 10000;

// The window manager's check window is on the root: it runs and speaks EWMH.
bool announced(const std::string& display)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The call also succeeds when the property is missing, with type None and no items, so type
    // and count are checked too.
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                                          &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(x);
    return found;
}

// In a frame: the window's parent is no longer the root.
bool framed(Display* x, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent != root;
}

// Openbox announces itself a moment before it takes the windows that map:
// it is ready once a window mapped now ends up in one of its frames.
bool managesNewWindows(Display* x)
{
    if (!x)
        return false;
    // A new probe for each try: one mapped before openbox took over mapping would say nothing
    // about windows mapped now.
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(x, probe);
    XSync(x, False);
    // A failed try costs up to 500 ms of the constructor's 10 seconds.
    const bool managed = pollUntil([&] { return framed(x, probe); }, 500);
    XDestroyWindow(x, probe);
    XSync(x, False);
    return managed;
}

// A manager that ran before left its announcement behind, and the list of
// what it supports, which clients take for a running manager's.
void forgetAnnouncement(const std::string& display)
{
    if (Display* x = XOpenDisplay(display.c_str())) {
        XDeleteProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False));
        XDeleteProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTED", False));
        XSync(x, False);
        XCloseDisplay(x);
    }
}

} // namespace

OpenboxWindowManager::OpenboxWindowManager(const std::string& display) : m_display(display)
{
    // Must come before the process starts, or announced() could be satisfied by a property left
    // from an earlier manager.
    forgetAnnouncement(display);
    m_probeConnection = XOpenDisplay(display.c_str());
    m_process = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                               m_work.path(), std::vector<std::string>{"DISPLAY=" + display});
    // The poll also ends when openbox exits, so a failed start does not use up the whole timeout;
    // the last running() tells the two endings apart.
    m_running = m_process->started() &&
                pollUntil(
                    [this] {
                        return !m_process->running() ||
                               (announced(m_display) && managesNewWindows(m_probeConnection));
                    },
                    kStartTimeoutMs) &&
                m_process->running();
}

OpenboxWindowManager::~OpenboxWindowManager()
{
    // The order matters: the process goes first so that it cannot announce itself again, and the
    // probe connection closes last.
    m_process.reset();
    forgetAnnouncement(m_display);
    if (m_probeConnection)
        XCloseDisplay(m_probeConnection);
}

bool OpenboxWindowManager::manages(unsigned long window) const
{
    Display* x = XOpenDisplay(m_display.c_str());
    if (!x)
        return false;
    // The window must still exist: the query on a destroyed one raises an X error, and Xlib's
    // default handler ends the program.
    const bool managed = framed(x, window);
    XCloseDisplay(x);
    return managed;
}

bool OpenboxWindowManager::hasCaughtUp(int timeoutMs, const std::function<void()>& between) const
{
    Display* x = m_probeConnection;
    if (!x)
        return false;
    // Never mapped, so the extents property can only come from the request, not from framing.
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 8, 8, 0, 0, 0);
    const Atom extents = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Sent to the root with these masks because a window manager selects those events there.
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(x, False);
    const bool answered = pollUntil(
        [&] {
            int count = 0;
            Atom* properties = XListProperties(x, probe, &count);
            // With no properties the list is null and count is 0, an empty range that finds
            // nothing.
            const bool found = std::find(properties, properties + count, extents) != properties + count;
            if (properties)
                XFree(properties);
            return found;
        },
        timeoutMs, between);
    XDestroyWindow(x, probe);
    XSync(x, False);
    return answered;
}

std::string OpenboxWindowManager::log() const
{
    return m_process ? m_process->standardOutput() + m_process->standardError() : std::string();
}

} // namespace testsupport
