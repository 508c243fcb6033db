// The desktop capture engine as the end-to-end tests and the benchmark
// install it: the real engine (manager, capture and send threads, X11
// capture) with its library's start code, plus one export that does what
// the engine's start-live settings window does once the anchor confirmed
// it: it chooses the window to capture, so the facade's tests need no
// typed input (the window itself is tested with the desktop-live windows).

#include "denginemgr.h"
#include "desktopcapture.h"
#include "logger.h"
#include "screengrab.h"

#define CHOOSER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void chooserAttach()
{
    initModuleLog(ModuleLog::Castkit);
    logLibraryAttachBanner(reinterpret_cast<const void*>(&chooserAttach));
}

} // namespace

CHOOSER_EXPORT KxVelvane::IScreengrab* createScreengrab()
{
    return Screengrab::sharedInstance();
}

// The anchor chose `window` in the start-live settings: it is captured
// where it lies on the desktop. True when the capture runs.
CHOOSER_EXPORT bool castkitTestChooseWindow(unsigned long window)
{
    Screengrab* engine = Screengrab::sharedInstance();
    DEngineMgr* manager = engine ? engine->manager() : nullptr;
    if (!manager)
        return false;
    manager->prepareStartDesktopLive(DEngineMgr::WindowMode, static_cast<WId>(window));
    return manager->capture()->isStarted();
}

// The anchor pressed the toolbar's record button: the engine asks for the
// local recording to start (or to stop).
CHOOSER_EXPORT void castkitTestPressRecord(bool start)
{
    Screengrab* engine = Screengrab::sharedInstance();
    if (!engine)
        return;
    if (start)
        engine->sigStartLocalRecord.emit();
    else
        engine->sigStopLocalRecord.emit();
}
