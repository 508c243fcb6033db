// Start code and factory of liblensgrab.so. The start code opens the engines'
// log when the library is attached, before any Qt object exists.
#include "ccameracapture.h"
#include "lensgrab_global.h"
#include "logger.h"
#include "v4l2camera.h"

#include <new>

namespace {

__attribute__((constructor)) void lensgrabAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logLibraryAttachBanner(reinterpret_cast<const void*>(&lensgrabAttach));
}

} // namespace

// A new engine on every call; null when it cannot be made.
extern "C" LENSGRAB_EXPORT KxVelvane::ILensgrab* createLensgrab()
{
    try {
        return new CCameraCapture(std::make_unique<V4l2Camera>());
    } catch (const std::bad_alloc&) {
        logError("createLensgrab out of memory");
        return nullptr;
    }
}
