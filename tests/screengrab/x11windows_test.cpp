// Window facts on a real X server: existence, area, and the list of
// application windows with and without a window manager's client list.

#include "tempdir.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11testdisplay.h"
#include "x11windows.h"

#include <X11/Xatom.h>

namespace {

class X11WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isRunning());
        m_x = std::make_unique<X11TestDisplay>(m_server.display());
        ASSERT_TRUE(m_x->isOpen());
    }

    void setPid(Window window, unsigned long pid)
    {
        // For format 32 Xlib reads the data as an array of long, even where long has 64 bits, so
        // pid must be an unsigned long and not a 32-bit integer.
        XChangeProperty(m_x->display(), window, XInternAtom(m_x->display(), "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        m_x->sync();
    }

    // Declared before m_x, so the connection is closed before the server object is destroyed.
    testsupport::XvfbServer m_server;
    std::unique_ptr<X11TestDisplay> m_x;
};

// The result points into the list and is valid only until that list is changed or assigned again.
const X11WindowInfo* find(const std::vector<X11WindowInfo>& list, Window window)
{
    const auto it = std::find_if(list.begin(), list.end(), [window](const X11WindowInfo& w) { return w.window == window; });
    return it == list.end() ? nullptr : &*it;
}

TEST_F(X11WindowsTest, ExistsAndAreaFollowTheWindowUntilItIsDestroyed)
{
    X11Windows windows(m_x->display());
    EXPECT_EQ(windows.screenSize(), QSize(1920, 1080));
    const Window window = m_x->createWindow(QRect(-20, -10, 2020, 1210), 0x808080);
    ASSERT_TRUE(windows.exists(window));
    // The area is reported as it is, with its negative corner, and is not cut to the 1920x1080
    // screen.
    EXPECT_EQ(windows.rootRect(window), QRect(-20, -10, 2020, 1210));

    m_x->unmapWindow(window);
    EXPECT_TRUE(windows.exists(window)) << "an unmapped window still exists";
    m_x->destroyWindow(window);
    EXPECT_FALSE(windows.exists(window));
    // A window that is gone gives no value at all, which a caller can tell apart from an empty
    // area.
    EXPECT_FALSE(windows.rootRect(window).has_value());
    EXPECT_FALSE(windows.exists(0));
}

TEST_F(X11WindowsTest, ListsApplicationWindowsWithTitleAndProgram)
{
    // XStoreName writes WM_NAME as Latin-1.
    const Window titled = m_x->createWindow(QRect(10, 10, 100, 100), 0xFF0000, "Game \xe9t\xe9");
    // This window gets no title and no process id and is then unmapped, so it shows what the list
    // reports when those facts are absent.
    const Window untitled = m_x->createWindow(QRect(200, 10, 100, 100), 0x00FF00);
    setPid(titled, static_cast<unsigned long>(::getpid()));
    m_x->unmapWindow(untitled);

    X11Windows windows(m_x->display());
    std::vector<X11WindowInfo> list = windows.topLevelWindows();
    const X11WindowInfo* first = find(list, titled);
    ASSERT_NE(first, nullptr);
    // The title must come back as UTF-8: the single Latin-1 byte E9 turns into the two bytes C3
    // A9.
    EXPECT_EQ(first->title, "Game \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(first->pid, static_cast<uint32_t>(::getpid()));
    // The process id set above is this test's own, so the name expected here is that of the test
    // program and changes if the program is renamed.
    EXPECT_EQ(first->executable, "screengrab_capture_test");
    EXPECT_TRUE(first->viewable);
    // Without a client list, an unmapped window is still listed and only marked as not viewable.
    const X11WindowInfo* second = find(list, untitled);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->title.empty());
    EXPECT_EQ(second->pid, 0u);
    EXPECT_FALSE(second->viewable);

    // A window manager's client list, when there is one, is the list.
    const unsigned long clients[] = {untitled};
    XChangeProperty(m_x->display(), m_x->root(), XInternAtom(m_x->display(), "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(clients), 1);
    m_x->sync();
    // Assigning the list again ends the use of first and second, which pointed into the old one.
    list = windows.topLevelWindows();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].window, untitled);
}

} // namespace
