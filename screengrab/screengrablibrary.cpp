// The library's start and end, and its one export. The log of the
// broadcast engines opens when the library is loaded.

#include "desktopliveresources.h"
#include "logger.h"
#include "screengrab.h"
#include "screengrab_global.h"

namespace {

__attribute__((constructor)) void screengrabAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logLibraryAttachBanner(reinterpret_cast<const void*>(&screengrabAttach));
    // The desktop-live windows' classes and layouts, known from loading on.
    initDesktopLiveResources();
}

__attribute__((destructor)) void screengrabDetach()
{
    logInfo(" DesktopEngine.dll DLL_PROCESS_DETACH.");
}

} // namespace

extern "C" SCREENGRAB_EXPORT KxVelvane::IScreengrab* createScreengrab()
{
    return Screengrab::sharedInstance();
}
