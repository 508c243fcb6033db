// The shell's windows on a real X display: a private Xvfb without a window
// manager, started before any application object of the tests connects to
// it. Each test makes its own application per run, as mainEntry does; the
// application's log is open so that they can read it.
#include "logger.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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
    initModuleLog(ModuleLog::Application);
    return RUN_ALL_TESTS();
}
