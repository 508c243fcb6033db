/*
 * Reads window facts from the X server through the Display given to the constructor, and asks the
 * window manager to bring a window forward. Most answers start from window attributes, the window
 * tree or a property. Apart from titles, properties are read by longsOf, which turns a missing or
 * mistyped one into an empty vector. A window can vanish between two requests, so public methods
 * that query one hold an X11ErrorTrap and treat a failed read as "gone" or "nothing". Of the
 * private readers only clientList opens a trap of its own; the others count on the caller's.
 */
#include "x11windows.h"

#include "paths.h"
#include "screengrabtuning.h"
#include "x11errortrap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace {

// Owns what XGetWindowProperty and XQueryTree hand back.
struct XFreeDeleter {
    // Xlib allocated this memory, so it goes back through XFree, not delete. Held in a unique_ptr,
    // it is released on the early returns too.
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes exactly
// two UTF-8 bytes. For example 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(const unsigned char* text, size_t length)
{
    std::string utf8;
    utf8.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string executableOf(uint32_t pid)
{
    if (pid == 0)
        return {};
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminating zero, so the returned length alone marks the end of the text.
    // It fails when the process is gone or may not be inspected, and the name is then empty.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    return kxplat::fileNameOfPath(std::string_view(target, static_cast<size_t>(length)));
}

} // namespace

// Stores the pointer without opening or closing anything: the display must already be open and
// must outlive this object. Only the default screen's root window is used.
X11Windows::X11Windows(Display* display) : m_display(display), m_root(DefaultRootWindow(display))
{
}

// Xlib keeps these numbers in the Display, so this costs no round trip. After a RandR resize they
// change only once XRRUpdateConfiguration has processed the event.
QSize X11Windows::screenSize() const
{
    const int screen = DefaultScreen(m_display);
    return {DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)};
}

bool X11Windows::exists(Window window)
{
    if (window == 0)
        return false;
    // Asking about a destroyed window raises BadWindow, which Xlib's default handler answers by
    // ending the process; hence the trap. The call waits for its reply, so the error has already
    // arrived when errorCode() is read.
    X11ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) != 0 && trap.errorCode() == 0;
}

std::optional<QRect> X11Windows::rootRect(Window window)
{
    const std::optional<X11WindowGeometry> geometry = geometryOf(window);
    return geometry ? std::optional<QRect>(geometry->rootRect) : std::nullopt;
}

std::optional<X11WindowGeometry> X11Windows::geometryOf(Window window)
{
    if (window == 0)
        return std::nullopt;
    X11ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, window, &attributes) == 0 || trap.errorCode() != 0)
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    // attributes.x and y are relative to the parent, which is the frame under a reparenting window
    // manager. Translating the window's own (0, 0) gives root coordinates instead: a client at (5,
    // 30) inside a borderless frame at (100, 100) yields (105, 130). The window may vanish after
    // the first read, so this one is checked as well.
    if (!XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &child) || trap.errorCode() != 0)
        return std::nullopt;
    X11WindowGeometry geometry;
    geometry.rootRect = QRect(x, y, attributes.width, attributes.height);
    geometry.borderWidth = attributes.border_width;
    geometry.depth = attributes.depth;
    geometry.visual = attributes.visual;
    geometry.viewable = attributes.map_state == IsViewable;
    return geometry;
}

QMargins X11Windows::frameExtentsOf(Window window)
{
    if (window == 0)
        return QMargins();
    X11ErrorTrap trap(m_display);
    // left, right, top, bottom
    const std::vector<unsigned long> extents = longsOf(window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
    if (extents.size() == 4 && trap.errorCode() == 0) {
        // 32-bit items, read as signed: a "-1" is no huge frame.
        const auto side = [](unsigned long value) { return static_cast<int>(static_cast<int32_t>(value)); };
        // QMargins takes left, top, right, bottom while the property holds left, right, top,
        // bottom, so the two middle items swap places.
        return QMargins(side(extents[0]), side(extents[2]), side(extents[1]), side(extents[3]));
    }
    // Without a usable property the frame is measured. A window that is itself a child of the root
    // has no frame and adds nothing.
    const Window top = topLevelOf(window);
    if (top == 0 || top == window)
        return QMargins();
    const std::optional<X11WindowGeometry> inner = geometryOf(window);
    XWindowAttributes attributes;
    if (!inner || !XGetWindowAttributes(m_display, top, &attributes) || trap.errorCode() != 0)
        return QMargins();
    // The top-level's parent is the root, so its x and y are already root coordinates. They mark
    // the outer corner, but width and height leave out the border, which is therefore added twice.
    const QRect outer(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                      attributes.height + 2 * attributes.border_width);
    const QRect& in = inner->rootRect;
    // QRect's right() and bottom() are one less than left + width and top + height, which cancels
    // out in the differences. An outer 810x640 at (100, 100) around an inner 800x605 at (105, 130)
    // gives left 5, top 30, right 909 - 904 = 5, bottom 739 - 734 = 5.
    return QMargins(in.left() - outer.left(), in.top() - outer.top(), outer.right() - in.right(),
                    outer.bottom() - in.bottom());
}

// Climbs parent by parent until the next parent is the root. It also gives 0 when the root is not
// reached within kMostFrameAncestors steps, which bounds the round trips.
Window X11Windows::topLevelOf(Window window)
{
    Window current = window;
    for (int depth = 0; depth < screengrab::tuning::kMostFrameAncestors; ++depth) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(m_display, current, &rootReturn, &parent, &children, &childCount))
            return 0;
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        if (parent == 0 || parent == rootReturn)
            return current;
        current = parent;
    }
    return 0;
}

Atom X11Windows::atom(const char* name)
{
    // False makes the server create a name it does not know yet, so a valid atom comes back even
    // when no window uses it.
    return XInternAtom(m_display, name, False);
}

std::vector<unsigned long> X11Windows::longsOf(Window window, Atom property, Atom type, long maxItems)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // maxItems counts 32-bit units, and anything beyond it is dropped, as `remaining` is not
    // looked at. A missing property still returns Success, but with type None, which the check
    // below rejects.
    if (XGetWindowProperty(m_display, window, property, 0, maxItems, False, type, &actualType, &format, &count,
                           &remaining, &raw) != Success)
        return {};
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (actualType != type || format != 32 || !data)
        return {};
    // 32-bit properties come back as one long per item.
    const auto* items = reinterpret_cast<const unsigned long*>(data.get());
    return std::vector<unsigned long>(items, items + count);
}

std::vector<Window> X11Windows::clientList()
{
    X11ErrorTrap trap(m_display);
    const std::vector<unsigned long> ids = longsOf(m_root, atom("_NET_CLIENT_LIST"), XA_WINDOW, LONG_MAX / 4);
    return std::vector<Window>(ids.begin(), ids.end());
}

bool X11Windows::hasWmState(Window window)
{
    const Atom wmState = atom("WM_STATE");
    // The property's type is the WM_STATE atom too, so the same atom is passed twice.
    return !longsOf(window, wmState, wmState, 2).empty();
}

Window X11Windows::clientWindowOf(Window frame)
{
    // A window manager that is not EWMH-aware reparents each client into a
    // frame; the client is the child that carries WM_STATE.
    if (hasWmState(frame))
        return frame;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(m_display, frame, &rootReturn, &parent, &children, &childCount))
        return frame;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    // Only direct children are searched; a client nested deeper leaves the frame itself as the
    // answer.
    for (unsigned int i = 0; i < childCount; ++i) {
        if (hasWmState(children[i]))
            return children[i];
    }
    return frame; // no window manager: the top-level window is the client
}

std::string X11Windows::titleOf(Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    const Atom utf8String = atom("UTF8_STRING");
    // The limit of 1024 units of 4 bytes means at most 4096 bytes of title. An empty _NET_WM_NAME
    // falls through to the older WM_NAME below.
    if (XGetWindowProperty(m_display, window, atom("_NET_WM_NAME"), 0, 1024, False, utf8String, &type, &format,
                           &count, &remaining, &raw) == Success) {
        std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
        if (type == utf8String && format == 8 && count > 0)
            return std::string(reinterpret_cast<const char*>(data.get()), count);
    }

    XTextProperty name {};
    if (!XGetWMName(m_display, window, &name) || !name.value)
        return {};
    std::unique_ptr<unsigned char, XFreeDeleter> value(name.value);
    if (name.format != 8)
        return {};
    if (name.encoding == XA_STRING)
        return latin1ToUtf8(name.value, name.nitems);
    if (name.encoding == utf8String)
        return std::string(reinterpret_cast<const char*>(name.value), name.nitems);
    char** list = nullptr;
    int listCount = 0;
    std::string title;
    // The remaining encodings, such as compound text, are converted by Xlib. A positive result
    // counts characters it could not convert, so >= Success accepts a partly converted title and
    // only negative codes are errors.
    if (Xutf8TextPropertyToTextList(m_display, &name, &list, &listCount) >= Success && list) {
        // Only the first string of the list is used, and it is copied before XFreeStringList
        // releases it.
        if (listCount > 0 && list[0])
            title = list[0];
        XFreeStringList(list);
    }
    return title;
}

uint32_t X11Windows::pidOf(Window window)
{
    const std::vector<unsigned long> pid = longsOf(window, atom("_NET_WM_PID"), XA_CARDINAL, 1);
    return pid.empty() ? 0 : static_cast<uint32_t>(pid.front());
}

std::vector<Atom> X11Windows::atomListOf(Window window, const char* property)
{
    const std::vector<unsigned long> atoms = longsOf(window, atom(property), XA_ATOM, 64);
    return std::vector<Atom>(atoms.begin(), atoms.end());
}

bool X11Windows::hasWindowType(Window window, std::initializer_list<const char*> typeNames)
{
    const std::vector<Atom> types = atomListOf(window, "_NET_WM_WINDOW_TYPE");
    for (const char* name : typeNames) {
        // A window may list several types in order of preference; a match at any position counts.
        if (std::find(types.begin(), types.end(), atom(name)) != types.end())
            return true;
    }
    return false;
}

bool X11Windows::isIconic(Window window)
{
    const Atom wmState = atom("WM_STATE");
    const std::vector<unsigned long> state = longsOf(window, wmState, wmState, 2);
    // The first item is the state, the second the icon window. A window without WM_STATE is not
    // iconic.
    return !state.empty() && state.front() == IconicState;
}

bool X11Windows::isViewable(Window window)
{
    if (window == 0)
        return false;
    X11ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) != 0 && trap.errorCode() == 0 &&
           attributes.map_state == IsViewable;
}

bool X11Windows::isMinimised(Window window)
{
    if (window == 0)
        return false;
    // One trap covers both property reads. A window that is gone yields empty lists and so false,
    // which therefore does not prove that the window is on the screen.
    X11ErrorTrap trap(m_display);
    if (isIconic(window))
        return true;
    const Atom hidden = atom("_NET_WM_STATE_HIDDEN");
    for (Atom state : atomListOf(window, "_NET_WM_STATE")) {
        if (state == hidden)
            return true;
    }
    return false;
}

std::vector<X11WindowInfo> X11Windows::topLevelWindows()
{
    std::vector<X11WindowInfo> windows;
    // The visitor always answers true, so the walk runs to its end.
    forEachTopLevelWindow([&windows](const X11WindowInfo& info) {
        windows.push_back(info);
        return true;
    });
    return windows;
}

void X11Windows::forEachTopLevelWindow(const std::function<bool(const X11WindowInfo&)>& visit)
{
    // Windows may vanish while we read them: their errors end up in the trap.
    X11ErrorTrap trap(m_display);
    std::vector<Window> candidates = clientList();
    // No client list means no EWMH window manager, so the root's children stand in, each replaced
    // by the client inside it.
    if (candidates.empty()) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &childCount)) {
            std::unique_ptr<Window, XFreeDeleter> owned(children);
            for (unsigned int i = 0; i < childCount; ++i)
                candidates.push_back(clientWindowOf(children[i]));
        }
    }

    for (Window window : candidates) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes))
            continue;
        // Menus, tooltips and other override-redirect windows are no applications.
        if (attributes.override_redirect || attributes.c_class == InputOnly)
            continue;
        X11WindowInfo info;
        info.window = window;
        info.viewable = attributes.map_state == IsViewable;
        // A viewable window skips the extra property reads.
        info.minimised = !info.viewable && isMinimised(window);
        info.desktopOrDock = hasWindowType(window, {"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK"});
        info.title = titleOf(window);
        info.pid = pidOf(window);
        info.executable = executableOf(info.pid);
        // If the window vanished after its attributes were read, it is still visited, with the
        // unread fields empty or 0. The trap stays open while the visitor runs.
        if (!visit(info))
            return;
    }
}

std::optional<X11WindowAtPoint> X11Windows::windowAt(QPoint point, Window skip)
{
    X11ErrorTrap trap(m_display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &childCount))
        return std::nullopt;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    // The children come bottom first: the topmost is the last.
    for (unsigned int i = childCount; i-- > 0;) {
        const Window top = children[i];
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, top, &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly)
            continue;
        const QRect rect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                         attributes.height + 2 * attributes.border_width);
        if (!rect.contains(point))
            continue;
        // Finding the client takes further round trips, so it is done only for windows under the
        // point. Comparing both lets `skip` name either the frame or the client.
        const Window client = clientWindowOf(top);
        if (top == skip || client == skip)
            continue;
        // The type is read from the client, which carries the property, while the window returned
        // is the top-level.
        return X11WindowAtPoint{top, rect, hasWindowType(client, {"_NET_WM_WINDOW_TYPE_DESKTOP"})};
    }
    return std::nullopt;
}

void X11Windows::activate(Window window)
{
    if (!exists(window))
        return;
    // An EWMH window manager restores a minimised window and switches to its
    // workspace on _NET_ACTIVE_WINDOW; without one nothing answers it.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // from an application
    event.xclient.data.l[1] = CurrentTime;
    X11ErrorTrap trap(m_display);
    // The message goes to the root with these masks because a window manager selects
    // SubstructureRedirect there.
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(m_display, window);
    // Sending and raising wait for no reply, so their errors would arrive later; syncing collects
    // them while the trap is still in place.
    trap.sync();
}
