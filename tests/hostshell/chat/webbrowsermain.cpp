// The web page control's tests run on a real display (the browser engine
// does not run on the offscreen platform): a private Xvfb, no GPU, and the
// engine's sandbox off when the tests run as root, which it refuses
// otherwise; all of it set before the application object exists. The
// application object is made as the program makes it: the control's
// library prepares what Qt WebEngine needs of it when it loads.
#include "uiapplication.h"

#include "logger.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::XvfbServer xvfb("1280x800x24");
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    if (::geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    initModuleLog(ModuleLog::Application);
    int result = 0;
    {
        UIApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
