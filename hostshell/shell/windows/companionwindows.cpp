#include "companionwindows.h"

#include "castkitproxy.h"
#include "sdk.h"

#include "aboutwindow.h"
#include "chatmessagewindow.h"
#include "nettestwindow.h"
#include "previewwindow.h"
#include "roommanagerwindow.h"
#include "videosettingwindow.h"

namespace {

// A window without parent that sets itself up once built.
template <class Window>
UIBaseWindow* madeAndInitialised(Window* window)
{
    if (window)
        window->init();
    return window;
}

} // namespace

CompanionWindowMakers companionWindowMakers()
{
    CompanionWindowMakers makers;
    makers.chatWindow = [](Sdk&, UIBaseWindow*) { return madeAndInitialised(ChatMessageWindow::create()); };
    makers.videoSettingWindow = [](Sdk&, UIBaseWindow*) {
        return madeAndInitialised(VideoSettingWindow::create());
    };
    makers.previewWindow = [](Sdk&, UIBaseWindow*) { return madeAndInitialised(PreviewWindow::create()); };
    makers.roomManagerWindow = [](Sdk&, UIBaseWindow*) {
        return madeAndInitialised(RoomManagerWindow::create());
    };
    makers.netTestWindow = [](Sdk& sdk, UIBaseWindow* parent) -> UIBaseWindow* {
        NetTestWindow* window = NetTestWindow::create(parent);
        if (!window)
            return nullptr;
        // Connected before it starts waiting, so no result is missed.
        QObject::connect(sdk.castkitProxy(), &CastkitProxy::sigOnUploadSpeedTestStatus, window,
                         &NetTestWindow::on_sigOnUploadSpeedTestStatus);
        window->init();
        return window;
    };
    makers.aboutWindow = [](Sdk&, UIBaseWindow* parent) -> UIBaseWindow* { return AboutWindow::create(parent); };
    return makers;
}
