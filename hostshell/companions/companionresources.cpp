/*
 * Makes the companion windows available to layout files by tying each class name to its creator
 * function, with the resources those layouts need registered first. Repeated calls are harmless,
 * because a once flag and function-local statics guard the work done here. The translation takes a
 * separate path and is installed by Qt's startup hook.
 */
#include "companionresources.h"

#include "aboutwindow.h"
#include "nettestwindow.h"
#include "previewwindow.h"
#include "roommanagerwindow.h"
#include "videosettingwindow.h"

#include "chatresources.h"

#include "typeelement.h"
#include "uiapplication.h"

#include <QCoreApplication>

#include <mutex>

// Stands outside any namespace because Q_INIT_RESOURCE declares the resource's init function where
// it is used, and inside a namespace that name would not link.
static void registerCompanionResourceFile()
{
    Q_INIT_RESOURCE(companions);
}

namespace {

// The windows' texts are in their own translation, installed with every
// application object.
void installCompanionTranslation()
{
    UIApplication::installAppTranslator(QStringLiteral(":/i18n/zh-CN/hostshell_companions.qm"), QString());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installCompanionTranslation)

namespace companions {

void initCompanionResources()
{
    static std::once_flag once;
    std::call_once(once, registerCompanionResourceFile);
    // Outside the once flag, so this call is made every time.
    chat::initChatResources();
}

void registerCompanionClasses()
{
    initCompanionResources();
    // Once per process; the toolkit keeps the first registration of a name.
    static const TypeElement<UIBaseWindowCreator> videoSetting(L"VideoSettingWindow",
                                                               &VideoSettingWindow::creatorOfVideoSettingWindow);
    static const TypeElement<UIBaseWindowCreator> roomManager(L"RoomManagerWindow",
                                                              &RoomManagerWindow::creatorOfRoomManagerWindow);
    static const TypeElement<UIBaseWindowCreator> netTest(L"NetTestWindow", &NetTestWindow::creatorOfNetTestWindow);
    static const TypeElement<UIBaseWindowCreator> preview(L"PreviewWindow", &PreviewWindow::creatorOfPreviewWindow);
    static const TypeElement<UIBaseWindowCreator> about(L"AboutWindow", &AboutWindow::creatorOfAboutWindow);
}

} // namespace companions
