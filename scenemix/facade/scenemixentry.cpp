// The library's export and its start and end code.

#include "logger.h"
#include "scenemix.h"
#include "scenemix_global.h"

namespace {

// Runs when the library is loaded, before any Qt object exists.
__attribute__((constructor)) void scenemixAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logSeparator();
    logLibraryAttachBanner(reinterpret_cast<const void*>(&scenemixAttach));
}

__attribute__((destructor)) void scenemixDetach()
{
    logInfo(" libscenemix.so DLL_PROCESS_DETACH.");
}

} // namespace

extern "C" SCENEMIX_EXPORT KxVelvane::IScenemix* createScenemix()
{
    return Scenemix::sharedInstance();
}
