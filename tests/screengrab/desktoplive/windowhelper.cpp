// Another program's windows for the desktop-live tests: maps one plain
// window per argument "title@x,y,w,h" (an empty title leaves the window
// untitled), names each on standard output as "window <id> <title>", and
// reports every button press on them as "press <id> <x> <y>". It sets
// _NET_WM_PID as applications do. Moving, minimising and destroying are
// left to the test, through its own connection. Runs until killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "windowhelper: no display\n");
        return 1;
    }
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    for (int i = 1; i < argc; ++i) {
        const std::string spec = argv[i];
        const size_t at = spec.rfind('@');
        int x = 0, y = 0, w = 0, h = 0;
        if (at == std::string::npos || std::sscanf(spec.c_str() + at + 1, "%d,%d,%d,%d", &x, &y, &w, &h) != 4) {
            std::fprintf(stderr, "windowhelper: bad window %s\n", spec.c_str());
            return 2;
        }
        const std::string title = spec.substr(0, at);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = 0x3070B0u + static_cast<unsigned long>(i) * 0x101010u;
        attributes.event_mask = ButtonPressMask;
        const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                                            static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                                            CWBackPixel | CWEventMask, &attributes);
        if (!title.empty())
            XStoreName(display, window, title.c_str());
        // Where it was asked to be, also under a window manager.
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(display, window, &hints);
        XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(display, window);
        XSync(display, False);
        std::printf("window %lu %s\n", window, title.c_str());
    }
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress) {
            std::printf("press %lu %d %d\n", event.xbutton.window, event.xbutton.x, event.xbutton.y);
            std::fflush(stdout);
        }
    }
}
