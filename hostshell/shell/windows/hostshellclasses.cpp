/*
 * Ties class names to creator functions by constructing function-local static objects, so the work
 * happens when control first passes them and the objects then live until the process ends. Windows
 * and controls use different creator types, and a class must be entered under the one that matches
 * its base. The rich-text, chat and companion classes are left to register functions of their own,
 * called in the middle of the sequence.
 */
#include "hostshellclasses.h"

#include "anchorinfowidget.h"
#include "bottomwidget.h"
#include "livemainwindow.h"
#include "liveoperationwidget.h"
#include "loginwindowex.h"
#include "microphonesettingtip.h"
#include "voicesettingtip.h"

#include "chatresources.h"
#include "companionresources.h"
#include "richtextclasses.h"
#include "typeelement.h"
#include "webbrowserlibrary.h"

void registerHostshellClasses()
{
    // Once per process; the toolkit keeps the first registration of a name.
    // Windows:
    static const TypeElement<UIBaseWindowCreator> liveMainWindow(L"LiveMainWindow",
                                                                 &LiveMainWindow::creatorOfLiveMainWindow);
    // The name is a wide string written by hand, separate from the C++ identifier: renaming the
    // class does not change it, and layouts that use the old name depend on it.
    static const TypeElement<UIBaseWindowCreator> loginWindowEx(L"LoginWindowEx",
                                                                &LoginWindowEx::creatorOfLoginWindowEx);
    static const TypeElement<UIBaseWindowCreator> microphoneSettingTip(
        L"MicrophoneSettingTip", &MicrophoneSettingTip::creatorOfMicrophoneSettingTip);
    static const TypeElement<UIBaseWindowCreator> voiceSettingTip(L"VoiceSettingTip",
                                                                  &VoiceSettingTip::creatorOfVoiceSettingTip);
    // Controls:
    static const TypeElement<UIControlCreator> anchorInfoWidget(L"AnchorInfoWidget",
                                                                &AnchorInfoWidget::creatorOfAnchorInfoWidget);
    static const TypeElement<UIControlCreator> bottomWidget(L"BottomWidget", &BottomWidget::creatorOfBottomWidget);
    static const TypeElement<UIControlCreator> liveOperationWidget(
        L"LiveOperationWidget", &LiveOperationWidget::creatorOfLiveOperationWidget);
    // The rich-text, chat and companion windows and controls:
    richtext::registerRichTextClasses();
    // Plain calls, unlike the statics around them: they run again each time this function is
    // called.
    chat::registerChatClasses();
    companions::registerCompanionClasses();
    // The web page control, made by its own library on first use.
    static const TypeElement<UIControlCreator> webBrowserControl(
        L"WebBrowserControl", &WebBrowserLibrary::creatorOfWebBrowserControl);
}
