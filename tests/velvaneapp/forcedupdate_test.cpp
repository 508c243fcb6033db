// The forced-update window on a real X display: closing it from the title
// bar ends the program normally, and the application library never loads.
#include "launch.h"
#include "polluntil.h"
#include "xvfbserver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::writeFile;
using velvaneapptest::AppLibrary;
using velvaneapptest::Launch;

namespace {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayClose>;

// The shown top-level windows; with no window manager they are the root's
// own children, and on a private server they are all the program's.
std::vector<Window> shownWindows(Display* display)
{
    std::vector<Window> shown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            shown.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return shown;
}

// What a window manager sends when the title bar's close button is pressed.
void pressCloseButton(Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

TEST(ForcedUpdate, ClosingTheWindowEndsTheProgram)
{
    testsupport::XvfbServer xvfb("800x600x24");
    ASSERT_TRUE(xvfb.isRunning());
    DisplayHandle display(XOpenDisplay(xvfb.display().c_str()));
    ASSERT_TRUE(display);

    Launch launch(AppLibrary::Fake);
    writeFile(launch.versionIni(), "[Version]\n"
                                   "current_version_code=1.1.1.0\n"
                                   "new_version_code=9.0.0.0\n"
                                   "new_version_url=https://download.example.invalid/velvane-setup\n"
                                   "new_version_description=first\n"
                                   "new_version_force=1\n");
    auto child = launch.start({}, xvfb.display());
    std::vector<Window> windows;
    ASSERT_TRUE(testsupport::pollUntil(
        [&] {
            windows = shownWindows(display.get());
            return windows.size() == 1;
        },
        20s))
        << launch.log();
    pressCloseButton(display.get(), windows.front());

    ASSERT_TRUE(child->wait(20s));
    EXPECT_EQ(child->exitCode(), 0) << child->standardError();
    const std::string log = launch.log();
    EXPECT_NE(log.find("UpdateEntry::_showForceUpdateInfo retCode = 0"), std::string::npos) << log;
    EXPECT_NE(log.find("velvaneapp.exe end with retCode = 0"), std::string::npos) << log;
    EXPECT_EQ(launch.record(), "");  // the application library was never loaded
}
