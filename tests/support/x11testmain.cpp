// Runs a test program's tests on a private Xvfb (see x11testmain.h).
#include "x11testmain.h"

#include "uiapplication.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

// A local static is built on first use, so a namespace-scope X11MainSetup in another file can fill
// it whatever the order of static initialisation.
X11MainOptions& programOptions()
{
    static X11MainOptions options;
    return options;
}

} // namespace

X11MainSetup::X11MainSetup(const std::function<void(X11MainOptions&)>& setUp) { setUp(programOptions()); }

} // namespace testsupport

int main(int argc, char** argv)
{
    const testsupport::X11MainOptions& options = testsupport::programOptions();
    // Checked before GoogleTest can remove arguments and before a server starts, so the other role
    // gets its command line untouched and no Xvfb of its own.
    if (options.otherRole && argc > 1 && options.otherRoleFlag == argv[1])
        return options.otherRole(argc, argv);

    ::testing::InitGoogleTest(&argc, argv);
    testsupport::XvfbServer xvfb(options.screen, options.xvfbArguments);
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // Has to precede the application object, which reads both variables when it connects.
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (options.webEngine) {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
        if (::geteuid() == 0)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    if (options.beforeTests)
        options.beforeTests();
    if (options.application == testsupport::X11MainOptions::EachTestMakesItsOwn)
        return RUN_ALL_TESTS();
    // Declared after the server and so destroyed before it, which lets the application disconnect
    // while the display still exists.
    UIApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
