#include "desktopliveresources.h"

#include "desktopliveminbarwindow.h"
#include "desktopvelvanebarwindow.h"
#include "netstatuswindow.h"
#include "recordingstatuswindow.h"
#include "startlivesettingswindow.h"
#include "statustipwindow.h"
#include "typeelement.h"

#include <QtGlobal>

#include <mutex>

static void registerDesktopLiveResources()
{
    Q_INIT_RESOURCE(desktoplive);
}

void initDesktopLiveResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerDesktopLiveResources();
        // The toolkit keeps the first registration of a name. Ours go with
        // this code: destroyed when the library is unloaded (or the program
        // ends), they take the names back, and a later load registers anew.
        static const ScopedTypeElement<UIBaseWindowCreator> classes[] = {
            {L"StartLiveSettingsWindow", &StartLiveSettingsWindow::creatorOfStartLiveSettingsWindow},
            {L"DesktopVelvaneBarWindow", &DesktopVelvaneBarWindow::creatorOfDesktopVelvaneBarWindow},
            {L"StatusTipWindow", &StatusTipWindow::creatorOfStatusTipWindow},
            {L"RecordingStatusWindow", &RecordingStatusWindow::creatorOfRecordingStatusWindow},
            {L"DesktopLiveMinBarWindow", &DesktopLiveMinBarWindow::creatorOfDesktopLiveMinBarWindow},
            {L"NetStatusWindow", &NetStatusWindow::creatorOfNetStatusWindow},
        };
        Q_UNUSED(classes);
    });
}
