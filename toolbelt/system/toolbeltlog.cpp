// Toolbelt's log. Toolbelt opens none when it loads: most processes that
// load it never have a line of it worth a file. What its platform layer did
// to a file of the user's (a settings file set aside, a write to one
// refused) must be found in the program's log, though: the first such line
// opens the application's log for Toolbelt, and its later lines go there too.
#include "logger.h"
#include "platformlog.h"

#include <mutex>

namespace {

void openLogAndWrite(const char* line)
{
    static std::once_flag opened;
    std::call_once(opened, [] { initModuleLog(ModuleLog::Application); });
    Logger::instance().logText(LogLevelError, line);
}

__attribute__((constructor)) void toolbeltAttach()
{
    kxplat::setLogSink(&openLogAndWrite);
}

} // namespace
