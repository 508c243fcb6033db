#include "chatresources.h"

#include "banmgrwidgetitem.h"
#include "chatmessagewindow.h"
#include "chattextedit.h"

#include "typeelement.h"
#include "uiapplication.h"

#include <QCoreApplication>

#include <mutex>

static void registerChatResourceFile()
{
    Q_INIT_RESOURCE(chat);
}

namespace {

// The chat's texts are in their own translation, installed with every
// application object.
void installChatTranslation()
{
    UIApplication::installAppTranslator(QStringLiteral(":/i18n/zh-CN/hostshell_chat.qm"), QString());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installChatTranslation)

namespace chat {

void initChatResources()
{
    static std::once_flag once;
    std::call_once(once, registerChatResourceFile);
}

void registerChatClasses()
{
    initChatResources();
    // Once per process; the toolkit keeps the first registration of a name.
    static const TypeElement<UIBaseWindowCreator> chatMessageWindow(L"ChatMessageWindow",
                                                                    &ChatMessageWindow::creatorOfChatMessageWindow);
    static const TypeElement<UIControlCreator> chatTextEdit(L"ChatTextEdit", &ChatTextEdit::creatorOfChatTextEdit);
    static const TypeElement<UIControlCreator> banItem(L"BanMgrWidgetItem",
                                                       &BanMgrWidgetItem::creatorOfBanMgrWidgetItem);
}

} // namespace chat
