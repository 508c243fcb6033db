// Start code of libupdate.so: it opens the program's log when the library is
// attached, before the launcher's main runs. No Qt here.
#include "logger.h"
#include "paths.h"

namespace {

__attribute__((constructor)) void updateAttach()
{
    initModuleLog(ModuleLog::Application);
    logInfo("  exeName=%s.exe  update.dll DLL_PROCESS_ATTACH  start...", kxplat::executableBaseName().c_str());
}

} // namespace
