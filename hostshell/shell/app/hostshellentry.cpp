// libhostshell.so: its banner when the library is attached, and its one
// export, inside which the whole application runs.
#include "hostshell_global.h"
#include "mainentry.h"
#include "shelloptions.h"

#include "logger.h"

namespace {

__attribute__((constructor)) void hostshellAttach()
{
    initModuleLog(ModuleLog::Application);
    logLibraryAttachBanner(reinterpret_cast<const void*>(&hostshellAttach));
}

} // namespace

extern "C" HOSTSHELL_EXPORT int mainEntry(int argc, char** argv)
{
    return runApplication(argc, argv, ShellOptions::defaults());
}
