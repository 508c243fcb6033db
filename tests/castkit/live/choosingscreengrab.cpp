// The desktop capture engine as the end-to-end tests and the benchmark
// install it: the real engine (its controller and window placer, capture
// and send threads, X11 capture) with its library's start code, plus one
// export that does what the engine's start-live settings window does once
// the anchor confirmed it: it chooses the window to capture, so the
// facade's tests need no typed input (the window itself is tested with the
// desktop-live windows).

#include "denginemgr.h"
#include "desktopcapture.h"
#include "logger.h"
#include "desktopvelvanebarwindow.h"
#include "recordingstatuswindow.h"
#include "screengrab.h"
#include "statustipwindow.h"
#include "tipmessagewindow.h"

#include <string>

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
// local recording to start, or asks whether to stop it, which the anchor
// confirms.
CHOOSER_EXPORT void castkitTestPressRecord(bool start)
{
    Screengrab* engine = Screengrab::sharedInstance();
    DEngineMgr* manager = engine ? engine->manager() : nullptr;
    if (!manager)
        return;
    manager->onToolBarRecordBtnClicked(start);
    if (!start && manager->confirmDialog())
        manager->confirmDialog()->on_okButton_clicked();
}

// Whether the toolbar or the recording indicator shows a recording.
CHOOSER_EXPORT bool castkitTestShowsRecording()
{
    Screengrab* engine = Screengrab::sharedInstance();
    DEngineMgr* manager = engine ? engine->manager() : nullptr;
    if (!manager)
        return false;
    const DesktopVelvaneBarWindow* toolbar = manager->toolbar();
    const RecordingStatusWindow* indicator = manager->recordingStatus();
    return (toolbar && toolbar->recordState() == DesktopVelvaneBarWindow::Recording) ||
           (indicator && indicator->isVisible());
}

// The status tip the anchor sees: its text (UTF-8) and whether it warns;
// false when none shows.
CHOOSER_EXPORT bool castkitTestStatusTip(std::string* text, bool* warning)
{
    Screengrab* engine = Screengrab::sharedInstance();
    DEngineMgr* manager = engine ? engine->manager() : nullptr;
    StatusTipWindow* tip = manager ? manager->statusTip() : nullptr;
    if (!tip || !tip->isVisible())
        return false;
    *text = tip->text().toStdString();
    *warning = tip->isWarning();
    return true;
}
