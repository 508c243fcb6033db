/*
 * Acts on an X display over one Xlib connection: it finds windows by walking the tree down from
 * the root, fakes pointer and key events through XTEST, and reads pictures off the root window.
 * The connection opens in the constructor and closes in the destructor, and the methods share it.
 * Lookups, geometry and pictures come back empty without a connection; the input methods use it
 * unchecked, so isOpen() must hold before them. Waiting is done by polling, not by reading X
 * events.
 */
#include "x11desk.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <thread>

namespace programtest {

namespace {

// Long enough for the program to see one input before the next.
constexpr auto kSettle = std::chrono::milliseconds(80);
constexpr auto kPoll = std::chrono::milliseconds(100);

QString windowTitle(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // An absent property also yields Success, with `data` left null, so both are tested before the
    // older WM_NAME is tried. The length counts 32-bit units: 1024 of them cap the title at 4096
    // bytes.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

// IsViewable means that the window and all its ancestors are mapped. A window that is gone fails
// the query and counts as not viewable.
bool viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Depth first below `parent`; the first window `match` takes.
Window search(Display* display, Window parent, const std::function<bool(Window)>& match)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        // A window is tried before its descendants, so a frame that matches wins over the client
        // inside it; a frame that does not match is searched further down.
        if (viewable(display, children[i]) && match(children[i]))
            found = children[i];
        else
            found = search(display, children[i], match);
    }
    if (children)
        XFree(children);
    return found;
}

// The window as mapped, its frame once a window manager has made one.
Window outermost(Display* display, Window window)
{
    // Climbs until the parent is the root. For a client inside a frame, the first round moves to
    // the frame and the second finds the root above it and returns the frame. If the window
    // vanishes on the way, the last one reached is returned.
    for (;;) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &up, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (up == root || up == 0)
            return window;
        window = up;
    }
}

// Looks again until `find` finds a window or time is up; 0 then.
unsigned long waitUntilFound(const std::function<unsigned long()>& find, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The first look comes before the clock is checked, so even a timeout of zero looks once. With
    // 250 ms and quick lookups, it looks at about 0, 100 and 200 ms and gives up at 300.
    do {
        if (const unsigned long window = find())
            return window;
        std::this_thread::sleep_for(kPoll);
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

int ignoreErrors(Display*, XErrorEvent*)
{
    // Windows come and go while the tree is searched.
    return 0;
}

} // namespace

X11Desk::X11Desk(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
{
    // Xlib's default handler ends the process on a protocol error, such as asking about a window
    // that has just been destroyed. With this one the failed call returns and its caller sees the
    // zero result. The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(&ignoreErrors);
}

X11Desk::~X11Desk()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long X11Desk::findWindow(const QString& title) const
{
    if (!m_display)
        return 0;
    return search(m_display, DefaultRootWindow(m_display),
                  [&](Window window) { return windowTitle(m_display, window) == title; });
}

unsigned long X11Desk::findWindowOfClass(const std::string& name) const
{
    if (!m_display)
        return 0;
    return search(m_display, DefaultRootWindow(m_display), [&](Window window) {
        XClassHint hint{};
        if (!XGetClassHint(m_display, window, &hint))
            return false;
        const bool matches = (hint.res_name && name == hint.res_name) || (hint.res_class && name == hint.res_class);
        // Xlib allocates both strings for the caller, so they are freed here, after the comparison
        // has used them.
        XFree(hint.res_name);
        XFree(hint.res_class);
        return matches;
    });
}

unsigned long X11Desk::findWindowOfSize(const QSize& size) const
{
    if (!m_display)
        return 0;
    // Size alone decides: where a frame and its client are equally large, the frame is returned,
    // since it is tried first.
    return search(m_display, DefaultRootWindow(m_display), [&](Window window) { return geometry(window).size() == size; });
}

unsigned long X11Desk::waitForWindowOfSize(const QSize& size, std::chrono::milliseconds timeout) const
{
    return waitUntilFound([&] { return findWindowOfSize(size); }, timeout);
}

unsigned long X11Desk::waitForWindow(const QString& title, std::chrono::milliseconds timeout) const
{
    return waitUntilFound([&] { return findWindow(title); }, timeout);
}

unsigned long X11Desk::windowAt(const QPoint& global) const
{
    if (!m_display)
        return 0;
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &up, &children, &count))
        return 0;
    // The tree lists the children from the bottom of the stack up.
    Window found = 0;
    // Counts from the top of the stack down. The index is unsigned, hence `i - 1` in the body:
    // with three children it visits 2, 1 and 0 and stops without wrapping around.
    for (unsigned int i = count; i > 0 && !found; --i) {
        if (viewable(m_display, children[i - 1]) && geometry(children[i - 1]).contains(global))
            found = children[i - 1];
    }
    if (children)
        XFree(children);
    return found;
}

bool X11Desk::isOnTopAt(unsigned long window, const QPoint& global) const
{
    // windowAt() yields a direct child of the root, so `window` has to be raised to that level
    // first; a framed client would otherwise never compare equal.
    return m_display && window && windowAt(global) == outermost(m_display, window);
}

QRect X11Desk::geometry(unsigned long window) const
{
    XWindowAttributes attributes;
    if (!m_display || !XGetWindowAttributes(m_display, window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in `attributes` is relative to the parent, which may be a frame. Translating
    // the window's own origin gives screen coordinates: a client at (4, 24) in a frame at (100,
    // 50) lies at (104, 74).
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QRect X11Desk::frameGeometry(unsigned long window) const
{
    return m_display ? geometry(outermost(m_display, window)) : QRect();
}

bool X11Desk::isViewable(unsigned long window) const
{
    return m_display && viewable(m_display, window);
}

bool X11Desk::placeWindow(unsigned long window, const QPoint& topLeft, std::chrono::milliseconds timeout)
{
    if (!m_display)
        return false;
    XMoveWindow(m_display, window, topLeft.x(), topLeft.y());
    XSync(m_display, False);
    // A window manager may carry out the move later than the server's answer to XSync, so the
    // position is polled. The window's id only serves as the non-zero sign of success.
    return waitUntilFound([&] { return frameGeometry(window).topLeft() == topLeft ? window : 0; }, timeout) != 0;
}

void X11Desk::sync()
{
    // Sends what is buffered and waits until the server has handled it; False keeps queued events.
    // The pause after it is for the program, which reacts in its own time.
    XSync(m_display, False);
    std::this_thread::sleep_for(kSettle);
}

void X11Desk::moveTo(const QPoint& global)
{
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), 0);
    sync();
}

void X11Desk::restPointer()
{
    const QSize screen = screenSize();
    moveTo(QPoint(screen.width() - 1, screen.height() - 1));
}

void X11Desk::click(const QPoint& global, int button)
{
    moveTo(global);
    // The parameter hides the method of the same name, hence `this->`.
    this->button(button, true);
    this->button(button, false);
}

void X11Desk::button(int button, bool down)
{
    XTestFakeButtonEvent(m_display, unsigned(button), down ? True : False, 0);
    sync();
}

void X11Desk::drag(const QPoint& from, const std::vector<QPoint>& steps)
{
    moveTo(from);
    button(1, true);
    for (const QPoint& step : steps)
        moveTo(step);
    button(1, false);
}

void X11Desk::scrollUp(const QPoint& global)
{
    // X reports a wheel notch upwards as a press and release of button 4.
    click(global, 4);
}

// Unlike button(), this does not sync: type() and press() do so once the whole stroke is out.
void X11Desk::key(unsigned int keycode, bool down)
{
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, 0);
}

void X11Desk::type(const std::string& text)
{
    const unsigned int shift = XKeysymToKeycode(m_display, XK_Shift_L);
    for (const char c : text) {
        const char name[2] = {char(std::tolower(static_cast<unsigned char>(c))), 0};
        // The key is looked up by the lower-case letter, and shift makes the capital: "aB" sends a
        // down and up, then shift down, b down, b up, shift up.
        const unsigned int code = XKeysymToKeycode(m_display, XStringToKeysym(c == ' ' ? "space" : name));
        if (!code)
            continue;
        const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
        if (upper)
            key(shift, true);
        key(code, true);
        key(code, false);
        if (upper)
            key(shift, false);
        sync();
    }
}

void X11Desk::press(const char* keysymName)
{
    // No shift is held here, so the name should be that of a key's unshifted symbol.
    const unsigned int code = XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
    if (!code)
        return;
    key(code, true);
    key(code, false);
    sync();
}

QSize X11Desk::screenSize() const
{
    if (!m_display)
        return {};
    const int screen = DefaultScreen(m_display);
    return QSize(DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
}

QImage X11Desk::grab(const QRect& area) const
{
    if (!m_display)
        return {};
    // XGetImage fails for an area that reaches off the screen, so the area is clipped and the
    // picture may be smaller than asked: x = -10 with width 100 becomes x = 0 with width 90.
    const QRect inside = area & QRect(QPoint(0, 0), screenSize());
    if (inside.isEmpty())
        return {};
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), inside.x(), inside.y(),
                              unsigned(inside.width()), unsigned(inside.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(inside.size(), QImage::Format_RGB32);
    for (int y = 0; y < inside.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < inside.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so 0x336699
            // gives 0x33, 0x66 and 0x99. A visual with another layout would come out in wrong
            // colours.
            line[x] = qRgb(int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    return picture;
}

bool X11Desk::waitUntilStill(const QRect& area, std::chrono::milliseconds timeout) const
{
    // Twice the same picture a paint apart.
    constexpr auto kPaintInterval = std::chrono::milliseconds(150);
    QImage last = grab(area);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPaintInterval);
        QImage now = grab(area);
        // Two failed grabs would compare equal as null images, so a null one never counts as
        // still.
        if (!now.isNull() && now == last)
            return true;
        last = std::move(now);
    }
    return false;
}

bool X11Desk::save(const QRect& area, const QString& path) const
{
    const QImage picture = grab(area);
    return !picture.isNull() && picture.save(path, "PNG");
}

} // namespace programtest
