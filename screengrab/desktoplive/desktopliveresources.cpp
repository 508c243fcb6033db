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
        // The toolkit keeps the first registration of a name.
        static const TypeElement<UIBaseWindowCreator> classes[] = {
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
