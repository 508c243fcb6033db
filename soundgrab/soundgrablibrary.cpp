// The library's start and end, and its one export.

#include "logger.h"
#include "paths.h"
#include "soundgrab.h"
#include "soundgrab_global.h"

#include <new>

namespace {

__attribute__((constructor)) void soundgrabAttach()
{
    initModuleLog(ModuleLog::Castkit);
    // The function's own address lies in this library, which is how the banner can tell which
    // module was loaded.
    logLibraryAttachBanner(reinterpret_cast<const void*>(&soundgrabAttach));
}

__attribute__((destructor)) void soundgrabDetach()
{
    logInfo(" %s DLL_PROCESS_DETACH.",
            kxplat::fileNameOfPath(kxplat::moduleFileOf(reinterpret_cast<const void*>(&soundgrabDetach))).c_str());
}

} // namespace

// Gives null when the object's memory cannot be had; the caller ends the object through release().
extern "C" SOUNDGRAB_EXPORT KxVelvane::ISoundgrab* createSoundgrab()
{
    return new (std::nothrow) Soundgrab;
}
