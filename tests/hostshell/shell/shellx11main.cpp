// The shell's tests on a real X display (x11testmain.cpp) make their own
// application object for each run, as mainEntry does; the application's
// log is open so that they can read it.
#include "logger.h"
#include "x11testmain.h"

namespace {

const testsupport::X11MainSetup kX11Main([](testsupport::X11MainOptions& options) {
    options.application = testsupport::X11MainOptions::EachTestMakesItsOwn;
    options.beforeTests = [] { initModuleLog(ModuleLog::Application); };
});

} // namespace
