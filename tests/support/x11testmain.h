#pragma once
// The main() of the test programs that run on a real X display
// (x11testmain.cpp, listed among a program's sources): a private Xvfb without
// a window manager, started before any application object connects to it.
// A program that needs other than the defaults says so once, at namespace
// scope in one of its files, before main() runs:
//
//   const testsupport::X11MainSetup kX11Main([](testsupport::X11MainOptions& options) {
//       options.screen = "1280x900x24";
//       options.application = testsupport::X11MainOptions::EachTestMakesItsOwn;
//   });

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct X11MainOptions {
    enum Application {
        OneForAllTests = 1,       // a UIApplication around the tests
        EachTestMakesItsOwn = 2,  // as mainEntry does, once per run
    };

    // Screen 0's geometry, and further Xvfb arguments (another -screen).
    std::string screen = "1280x800x24";
    std::vector<std::string> xvfbArguments;
    Application application = OneForAllTests;
    // Qt WebEngine on Xvfb: no GPU, and no sandbox when run as root, which
    // the engine refuses otherwise; set before the application object exists.
    bool webEngine = false;
    // Runs on the display before the tests (e.g. opens the application's log).
    std::function<void()> beforeTests;
    // Another part the program plays when its first argument is otherRoleFlag
    // (a second application on the display); gets argc and argv as they are.
    std::string otherRoleFlag;
    std::function<int(int, char**)> otherRole;
};

class X11MainSetup {
public:
    explicit X11MainSetup(const std::function<void(X11MainOptions&)>& setUp);
};

} // namespace testsupport
