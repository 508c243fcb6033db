// The program's own windows on a real X display: the forced-update window
// (closing it from the title bar ends the program normally, and the
// application library never loads; a description of several lines shows
// them) and the tip of a start that cannot go on. Each is saved as a
// screenshot in the test's output folder.
#include "launch.h"
#include "polluntil.h"
#include "xvfbserver.h"

#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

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

XWindowAttributes attributesOf(Display* display, Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, window, &attributes);
    return attributes;
}

// The window's area of the screen (what of it lies on the screen).
QImage grabWindow(Display* display, Window window)
{
    const XWindowAttributes at = attributesOf(display, window);
    const QRect area = QRect(at.x, at.y, at.width, at.height) &
                       QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                             DisplayHeight(display, DefaultScreen(display)));
    if (area.isEmpty())
        return {};
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    return picture;
}

// The window once two grabs a paint apart agree, saved as `name`.png.
QImage screenshot(Display* display, Window window, const std::string& name)
{
    QImage last = grabWindow(display, window);
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        QImage now = grabWindow(display, window);
        if (!now.isNull() && now == last)
            break;
        last = now;
    }
    if (const char* folder = std::getenv("VELVANEAPP_SCREENSHOT_DIR")) {
        std::filesystem::create_directories(folder);
        last.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
    return last;
}

// How many pixels of the picture's area are far from its most common colour:
// text drawn on a plain background.
int inkPixels(const QImage& picture, const QRect& area)
{
    const QRgb background = picture.pixel(area.topLeft());
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::abs(qGray(p) - qGray(background)) > 80)
                ++ink;
        }
    }
    return ink;
}

} // namespace

// The program on a display of its own, started with a newer version
// offered as forced: its one window, the forced-update window, shows.
class ForcedUpdate : public testing::Test {
protected:
    // The offer's description is `description`, as version.ini holds it.
    void showOffer(const std::string& description)
    {
        ASSERT_TRUE(m_xvfb.isRunning());
        m_display.reset(XOpenDisplay(m_xvfb.display().c_str()));
        ASSERT_TRUE(m_display);
        writeFile(m_launch.versionIni(), "[Version]\n"
                                         "current_version_code=1.1.1.0\n"
                                         "new_version_code=9.0.0.0\n"
                                         "new_version_url=https://download.example.invalid/velvane-setup\n"
                                         "new_version_description=" + description + "\n"
                                         "new_version_force=1\n");
        m_child = m_launch.start({}, m_xvfb.display());
        std::vector<Window> windows;
        ASSERT_TRUE(testsupport::pollUntil(
            [&] {
                windows = shownWindows(m_display.get());
                return windows.size() == 1;
            },
            20s))
            << m_launch.log();
        m_window = windows.front();
    }

    testsupport::XvfbServer m_xvfb{"800x600x24"};
    DisplayHandle m_display;
    Launch m_launch{AppLibrary::Fake};
    std::unique_ptr<ChildProcess> m_child;
    Window m_window = 0;
};

TEST_F(ForcedUpdate, ClosingTheWindowEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(showOffer("first"));
    pressCloseButton(m_display.get(), m_window);

    ASSERT_TRUE(m_child->wait(20s));
    EXPECT_EQ(m_child->exitCode(), 0) << m_child->standardError();
    const std::string log = m_launch.log();
    EXPECT_NE(log.find("UpdateEntry::_showForceUpdateInfo retCode = 0"), std::string::npos) << log;
    EXPECT_NE(log.find("velvaneapp.exe end with retCode = 0"), std::string::npos) << log;
    EXPECT_EQ(m_launch.record(), "");  // the application library was never loaded
}

// An offer whose description came with line breaks, as the application
// stores it: its lines joined by "|". The window shows them as lines.
TEST_F(ForcedUpdate, ADescriptionOfSeveralLinesIsShown)
{
    ASSERT_NO_FATAL_FAILURE(showOffer("Faster start|Fewer dropped frames|A clearer chat window"));
    const QImage shot = screenshot(m_display.get(), m_window, "forced-update");
    ASSERT_EQ(shot.size(), QSize(410, 280));
    // The description box (120, 82, 260 x 134) holds three lines of text.
    int linesWithInk = 0;
    bool inLine = false;
    for (int y = 84; y < 82 + 134 - 2; ++y) {
        const bool ink = inkPixels(shot, QRect(124, y, 250, 1)) > 0;
        if (ink && !inLine)
            ++linesWithInk;
        inLine = ink;
    }
    EXPECT_EQ(linesWithInk, 3);
    pressCloseButton(m_display.get(), m_window);
    ASSERT_TRUE(m_child->wait(20s));
}

// A data folder that cannot be made: the single-instance tip says so, in
// the program's language, and waits for the user.
TEST(StartTip, ADataFolderThatCannotBeMadeIsShown)
{
    testsupport::XvfbServer xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.isRunning());
    DisplayHandle display(XOpenDisplay(xvfb.display().c_str()));
    ASSERT_TRUE(display);

    Launch launch(AppLibrary::Real);
    writeFile(launch.dataHome(), "not a folder");
    auto child = launch.start({}, xvfb.display());
    // The tip: the largest window shown (the program makes helper windows too).
    Window tip = 0;
    ASSERT_TRUE(testsupport::pollUntil(
        [&] {
            int largest = 0;
            for (Window window : shownWindows(display.get())) {
                const XWindowAttributes at = attributesOf(display.get(), window);
                if (at.c_class == InputOutput && at.width * at.height > largest) {
                    largest = at.width * at.height;
                    tip = window;
                }
            }
            return largest > 100 * 100;
        },
        30s))
        << child->standardError();
    const QImage shot = screenshot(display.get(), tip, "data-folder-tip");
    EXPECT_GT(inkPixels(shot, QRect(QPoint(0, 0), shot.size())), 100);
    EXPECT_LE(shot.width(), 1280);
    child->kill();
}
