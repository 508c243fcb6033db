/*
 * Fills a table with one lambda per companion window; no window is built until an entry is called.
 * Apart from the about window, which takes no core objects, a created window passes through
 * initialised, which calls its init with the collaborators listed for it and hands it back as the
 * base type. The collaborators are read from core at that call, not when the table is filled, so
 * they must be set by then.
 */
#include "companionwindows.h"

#include "castkitproxy.h"
#include "coreobjects.h"

#include "aboutwindow.h"
#include "chatmessagewindow.h"
#include "nettestwindow.h"
#include "previewwindow.h"
#include "roommanagerwindow.h"
#include "videosettingwindow.h"

namespace {

// A window built from its layout, set up with what it works with; null when
// it could not be built.
template <class Window, class... Collaborators>
UIBaseWindow* initialised(Window* window, Collaborators*... collaborators)
{
    // A failed create skips init and travels on as null, which the caller has to check.
    if (window)
        window->init(collaborators...);
    return window;
}

} // namespace

CompanionWindowMakers companionWindowMakers()
{
    CompanionWindowMakers makers;
    makers.chatWindow = [](const CoreObjects& core, UIBaseWindow*) {
        return initialised(ChatMessageWindow::create(), core.dataCenter, core.serverCommu, core.serverEvent,
                           core.giftInfoHelper);
    };
    makers.videoSettingWindow = [](const CoreObjects& core, UIBaseWindow*) {
        return initialised(VideoSettingWindow::create(), core.dataCenter, core.serverCommu, core.castkitProxy,
                           core.liveLogic);
    };
    makers.previewWindow = [](const CoreObjects& core, UIBaseWindow*) {
        return initialised(PreviewWindow::create(), core.dataCenter, core.castkitProxy);
    };
    makers.roomManagerWindow = [](const CoreObjects& core, UIBaseWindow*) {
        return initialised(RoomManagerWindow::create(), core.dataCenter, core.serverCommu, core.serverEvent);
    };
    makers.netTestWindow = [](const CoreObjects& core, UIBaseWindow* parent) -> UIBaseWindow* {
        NetTestWindow* window = NetTestWindow::create(parent);
        // Tested here as well as in initialised, because the connect below already needs an
        // existing receiver.
        if (!window)
            return nullptr;
        // Connected before it starts waiting, so no result is missed.
        QObject::connect(core.castkitProxy, &CastkitProxy::sigOnUploadSpeedTestStatus, window,
                         &NetTestWindow::on_sigOnUploadSpeedTestStatus);
        return initialised(window, core.dataCenter, core.castkitProxy);
    };
    makers.aboutWindow = [](const CoreObjects&, UIBaseWindow* parent) -> UIBaseWindow* {
        return AboutWindow::create(parent);
    };
    return makers;
}
