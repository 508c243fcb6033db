// The library's start and end code.

#include "logger.h"
#include "paths.h"

namespace {

// Runs when the dynamic loader maps the library, before createCastkit can be called; the module
// log is set up before the first line is written.
__attribute__((constructor)) void castkitAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logSeparator();
    logInfo("%s start...", moduleLogName(ModuleLog::Castkit).c_str());
}

__attribute__((destructor)) void castkitDetach()
{
    logInfo(" %s DLL_PROCESS_DETACH.",
            kxplat::fileNameOfPath(kxplat::moduleFileOf(reinterpret_cast<const void*>(&castkitAttach))).c_str());
}

} // namespace
