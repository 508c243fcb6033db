// Runs the tests on a real X display: a private Xvfb without a window
// manager, started before the application object connects to it. A test
// program built with VIEWKIT_X11_SECOND_SCREEN (a geometry) gets a second
// X screen of that size.
#include "uiapplication.h"

#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VIEWKIT_X11_SECOND_SCREEN
    testsupport::XvfbServer xvfb("1280x800x24", {"-screen", "1", VIEWKIT_X11_SECOND_SCREEN});
#else
    testsupport::XvfbServer xvfb("1280x800x24");
#endif
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        UIApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
