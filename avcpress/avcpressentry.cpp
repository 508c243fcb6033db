// The library's exports and its start and end code.

#include "avcpress_global.h"
#include "cavcpressimpl.h"
#include "logger.h"

#include <new>

namespace {

// Runs when the library is loaded, before any Qt object exists.
__attribute__((constructor)) void avcpressAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logSeparator();
    logLibraryAttachBanner(reinterpret_cast<const void*>(&avcpressAttach));
}

__attribute__((destructor)) void avcpressDetach()
{
    logInfo("  libavcpress.so DLL_PROCESS_DETACH");
}

} // namespace

extern "C" AVCPRESS_EXPORT KxVelvane::IAvcpress* createAvcpress()
{
    try {
        return new CAvcpressImpl();
    } catch (const std::bad_alloc&) {
        logError("createAvcpress out of memory");
        return nullptr;
    }
}
