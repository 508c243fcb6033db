// The main window and its widgets in the running application (offscreen),
// with the fake platform and the real facade over the fake engines; and the
// library's creatable classes.
#include "shellfixture.h"

#include "anchorinfowidget.h"
#include "bottomwidget.h"
#include "castkitproxy.h"
#include "hostshellclasses.h"
#include "livelogic.h"
#include "livemainwindow.h"
#include "liveoperationwidget.h"
#include "loginlogic.h"
#include "microphonesettingtip.h"
#include "sdk.h"
#include "voicesettingtip.h"

#include "datacenter.h"
#include "servercommu.h"

#include "hostilehttpserver.h"
#include "qtwait.h"
#include "tipmessagewindow.h"
#include "typeelement.h"
#include "uibuttoncontrol.h"
#include "uicontrol.h"
#include "uilabelcontrol.h"
#include "uislidercontrol.h"
#include "uistackedcontrol.h"
#include "uiwebimagecontrol.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <QJsonObject>

using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;

namespace {

// Name of the request for the anchor's profile, used to set its reply and to check which id it was
// sent with.
const QString kAnchorAction = QStringLiteral("AnchorPcApiController/getAnchorInfo");

// Gives the tests the main window and its named controls. The controls exist once a login has
// opened the window, so each scenario logs in before it uses them.
class MainWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        useProgramWindows();
    }

    // Also finds the window while it is hidden, as the close-button test relies on; null before
    // the login.
    LiveMainWindow* mainWindow() { return topLevel<LiveMainWindow>(); }
    // The name and the control class must both fit, otherwise the result is null, as it is when
    // there is no main window.
    template <class Control>
    Control* control(const char* name)
    {
        LiveMainWindow* window = mainWindow();
        return window ? window->findChild<Control*>(QLatin1String(name)) : nullptr;
    }
    UIButtonControl* button(const char* name) { return control<UIButtonControl>(name); }
    // The index is compared with the page values of LiveOperationWidget.
    int livePage() { return control<UIStackedControl>("startLiveStackedControl")->currentIndex(); }
    // Several tips may be open at once, so this asks again after each one. It ends because a
    // closed tip is no longer reported as shown.
    static void closeTips()
    {
        while (TipMessageWindow* tip = shownTip())
            tip->close();
    }
};

// A downloaded picture of one colour shows in the control.
bool shows(const UIWebImageControl* control, QRgb colour)
{
    // An empty imagePath means the picture is not a theme file such as the default head image. The
    // middle pixel is compared, so scaling or rounded corners at the edge do not matter.
    const QImage picture = control->pixmap().toImage();
    return control->imagePath().isEmpty() && !picture.isNull() &&
           picture.pixel(picture.width() / 2, picture.height() / 2) == colour;
}

} // namespace

// Runs without the fixture and brings its own QApplication. Each registered name must lead to a
// creator, and that creator must build the class of the same name.
TEST(HostshellClasses, EveryRegisteredNameBuildsItsClass)
{
    registerHostshellClasses();
    registerHostshellClasses();  // again: nothing changes
    // Windows and controls are registered in two separate maps, hence the two lists. A new
    // creatable class belongs in the list that fits its map.
    const char* const windows[] = {"LiveMainWindow",     "LoginWindowEx",     "MicrophoneSettingTip",
                                   "VoiceSettingTip",    "ChatMessageWindow", "VideoSettingWindow",
                                   "RoomManagerWindow",  "NetTestWindow",     "PreviewWindow",
                                   "AboutWindow"};
    const char* const controls[] = {"AnchorInfoWidget", "BottomWidget",    "LiveOperationWidget",
                                    "UIRichTextEdit",   "ChatTextEdit",    "BanMgrWidgetItem"};
    // QApplication keeps referring to argc and argv, so they are locals that live longer than the
    // application object.
    int argc = 1;
    char name[] = "hostshell_shell_test";
    char* argv[] = {name, nullptr};
    // Must exist before the first creator is called, since no widget can be built without it. The
    // widgets made below are destroyed within the loops, while it is still alive.
    QApplication app(argc, argv);
    for (const char* window : windows) {
        SCOPED_TRACE(window);
        // The maps use std::wstring keys, so the name is converted before the search.
        const auto creator = windowCreatorMap().find(QString::fromLatin1(window).toStdWString());
        ASSERT_NE(creator, windowCreatorMap().end());
        // Created without a parent, so the unique_ptr is the sole owner and deletes the window at
        // the end of the round.
        std::unique_ptr<UIBaseWindow> made(creator->second(nullptr));
        ASSERT_NE(made, nullptr);
        // Compares the class actually built. A creator registered under the wrong name fails here,
        // and so does a class without Q_OBJECT, which would report the name of its base.
        EXPECT_STREQ(made->metaObject()->className(), window);
    }
    for (const char* control : controls) {
        SCOPED_TRACE(control);
        const auto creator = controlCreatorMap().find(QString::fromLatin1(control).toStdWString());
        ASSERT_NE(creator, controlCreatorMap().end());
        std::unique_ptr<UIControl> made(creator->second(nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->metaObject()->className(), control);
    }
}

// Looks at the profile in three states: placeholders while the answer is under way, the first
// answer, and a refreshed one with another number of subscribers.
TEST_F(MainWindowTest, TheProfileWaitsForTheAnchorsAnswerAndIsAskedForAgain)
{
    // Holds back the first answer for 800 ms, so that the window can be examined after the login
    // but before the profile is known.
    ASSERT_TRUE(fake().setReply(kAnchorAction, {{"delay_ms", 800}, {"times", 1}}));
    EXPECT_EQ(run([&](Sdk& sdk) {
                  // Logged in; the anchor's answer is on its way.
                  sdk.serverCommu()->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(),
                                              QString());
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLogined(); }, kWaitMs));
                  ASSERT_NE(mainWindow(), nullptr);
                  EXPECT_TRUE(mainWindow()->isVisible());
                  auto* nickname = control<UILabelControl>("nickNameLabel");
                  auto* subscribers = control<UILabelControl>("subscriberCountLabel");
                  auto* head = control<UIWebImageControl>("headImageControl");
                  auto* profile = control<AnchorInfoWidget>("anchorInfoWidget");
                  // The placeholders are translated in the context "QObject", the later subscriber
                  // text in "AnchorInfoWidget". Mixing them up would look up the wrong entry.
                  EXPECT_EQ(nickname->text(), QCoreApplication::translate("QObject", "loading..."));
                  EXPECT_EQ(subscribers->text(), QCoreApplication::translate("QObject", "subscriber:0"));
                  EXPECT_EQ(head->imagePath(), QStringLiteral(":/theme/default_headimage.png"));
                  // The regular refresh begins with the first answer, so the timer must still be
                  // off at this point.
                  EXPECT_FALSE(profile->isRefreshTimerActive());

                  // isAnchor turns true with the profile's answer, which makes it the sign that
                  // the labels can be checked.
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->userInfo().isAnchor; }, kWaitMs));
                  EXPECT_EQ(nickname->text(), QStringLiteral("anchor"));
                  EXPECT_EQ(subscribers->text(),
                            QCoreApplication::translate("AnchorInfoWidget", "subscriber:%1").arg(12));
                  // The platform's picture, through the program's downloads.
                  EXPECT_TRUE(waitFor([&] { return shows(head, qRgb(200, 40, 40)); }, kWaitMs));
                  EXPECT_TRUE(profile->isRefreshTimerActive());

                  // Every 30 s: the profile again, and what it says is shown.
                  ASSERT_TRUE(fake().setReply(kAnchorAction, {{"data", QJsonObject{{"userName", "anchor"},
                                                                                   {"fans", 40},
                                                                                   {"roomId", 777}}}}));
                  // Calls the timer's slot by hand in place of waiting 30 seconds. The new reply
                  // has been set before, so this request already gets the 40.
                  profile->on_updateAnchorInfoTimer_timeout();
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->userInfo().fans == 40; }, kWaitMs));
                  EXPECT_EQ(subscribers->text(),
                            QCoreApplication::translate("AnchorInfoWidget", "subscriber:%1").arg(40));
              }),
              kScenarioDidNotQuit);
    // One value per request, so two entries mean exactly two requests, both for the account's id.
    // The outer parentheses keep the macro from splitting its arguments at the comma in the
    // braces.
    EXPECT_EQ(fieldOf(kAnchorAction, "kxid"), (QJsonArray{1001, 1001}));
}

// The head image comes through the program's bounded downloads: a host
// that sends header lines for ever is given up with its connection, the
// picture shown stays, and the next address's picture comes.
TEST_F(MainWindowTest, AHeadImageHostThatNeverEndsItsHeadersIsGivenUp)
{
    // Declared outside the scenario, so the server is still there while the program shuts down.
    testsupport::HostileHttpServer hostile;
    ASSERT_TRUE(hostile.start()) << hostile.lastError();
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  auto* head = control<UIWebImageControl>("headImageControl");
                  // The platform's red picture has to be in place first; otherwise there would be
                  // nothing to show that it stays.
                  ASSERT_TRUE(waitFor([&] { return shows(head, qRgb(200, 40, 40)); }, kWaitMs));
                  DataCenter* dataCenter = sdk.dataCenter();
                  // A changed copy: just the avatar is replaced and the whole record set again,
                  // which makes the control load the new address.
                  UserInfo user = dataCenter->userInfo();
                  const QString platformPicture = user.avatar;
                  user.avatar = QString::fromStdString(hostile.url("/endless-headers/head.png"));
                  dataCenter->setUserInfo(user);
                  // Waits for the request to arrive before looking at the open answers. Without
                  // this, the zero below could simply mean that the download had not begun.
                  ASSERT_TRUE(waitFor([&] { return hostile.requestCount("/endless-headers/head.png") == 1; }, kWaitMs));
                  EXPECT_TRUE(waitFor([&] { return hostile.streamingAnswers() == 0; }, kWaitMs))
                      << "the header lines are still read";
                  EXPECT_TRUE(shows(head, qRgb(200, 40, 40)));

                  // Builds another address on the fake platform from the first one. The path names
                  // the colour, 00ff00, which is the green expected below. If "/a/1.png" did not
                  // occur in the address, it would stay as it was and the wait would fail.
                  user.avatar = QString(platformPicture).replace(QStringLiteral("/a/1.png"),
                                                                 QStringLiteral("/rgb-00ff00/2.png"));
                  dataCenter->setUserInfo(user);
                  EXPECT_TRUE(waitFor([&] { return shows(head, qRgb(0, 255, 0)); }, kWaitMs));
              }),
              kScenarioDidNotQuit);
}

TEST_F(MainWindowTest, TheLiveButtonsFollowTheAccountAndTheLiveState)
{
    // An anchor's companion buttons are on in every state (before the
    // capture the scene's ones answer with a tip); another account's are
    // off, each saying why in its tooltip.
    struct Case {
        bool anchor;
        int state;
        int page;  // -1: as before
    };
    // States 2 to 4 leave the page alone for an anchor, written as -1. An account that is no
    // anchor gets the apply page in each state tried here, even in state 5, where an anchor has
    // the stop page.
    const Case cases[] = {
        {true, 0, LiveOperationWidget::StartPage},  {true, 1, LiveOperationWidget::CancelPage},
        {true, 2, -1},                              {true, 3, -1},
        {true, 4, -1},                              {true, 5, LiveOperationWidget::StopPage},
        {false, 0, LiveOperationWidget::ApplyPage}, {false, 2, LiveOperationWidget::ApplyPage},
        {false, 5, LiveOperationWidget::ApplyPage},
    };
    // Compared as the finished Chinese text, not through a translation lookup.
    const QString noAccess = QStringLiteral("您还没有直播权限");
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->userInfo().isAnchor; }, kWaitMs));
                  DataCenter* dataCenter = sdk.dataCenter();
                  for (const Case& c : cases) {
                      SCOPED_TRACE(std::to_string(c.anchor) + " " + std::to_string(c.state));
                      // From the page of state 1, so that "as before" shows.
                      UserInfo user = dataCenter->userInfo();
                      // Each case starts as an anchor in the state that shows the cancel page.
                      // Without this reset, "as before" would depend on the case that ran earlier.
                      user.isAnchor = true;
                      dataCenter->setUserInfo(user);
                      dataCenter->setLiveState(DataCenter::kLiveSetupOpen);
                      user.isAnchor = c.anchor;
                      dataCenter->setUserInfo(user);
                      dataCenter->setLiveState(c.state);
                      // For -1 the cancel page from the reset must still be there: {true, 3, -1}
                      // goes from state 1 to 3 and expects no change.
                      EXPECT_EQ(livePage(), c.page >= 0 ? c.page : int(LiveOperationWidget::CancelPage));
                      for (const char* name : {"previewButton", "settingButton", "roomManagerButton",
                                               "addCameraButton", "addTextButton", "addImageButton"}) {
                          EXPECT_EQ(button(name)->isEnabled(), c.anchor) << name;
                          EXPECT_EQ(button(name)->toolTip(), c.anchor ? QString() : noAccess) << name;
                      }
                      auto* access = control<UIControl>("applyDescriptionControl");
                      EXPECT_EQ(access->isVisible(), !c.anchor);
                      // A maximum height of 0 makes the hidden description take no room in the
                      // layout; 42 gives it back.
                      EXPECT_EQ(access->maximumHeight(), c.anchor ? 0 : 42);
                  }
                  // The last case leaves state 5 behind, so the scenario puts the live state back
                  // to idle before it ends.
                  dataCenter->setLiveState(DataCenter::kLiveIdle);
              }),
              kScenarioDidNotQuit);
}

// Follows the buttons from idle through the settings and a running capture back to idle, and reads
// in the fake engines' journal what really reached them.
TEST_F(MainWindowTest, TheStartButtonOpensTheSettingsAndTheSceneButtonsWaitForTheCapture)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  // Waits for the four games of the fake platform before anything is clicked.
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->gameList().size() == 4; }, kWaitMs));
                  auto* operation = control<LiveOperationWidget>("liveOperationWidget");
                  ASSERT_NE(operation, nullptr);

                  // No capture yet: the buttons answer a click with a tip
                  // that says so, and no layer is added.
                  for (const char* name : {"previewButton", "addCameraButton", "addTextButton", "addImageButton"}) {
                      SCOPED_TRACE(name);
                      // The buttons stay enabled without a capture, so the refusal has to come
                      // from the click handler and its tip.
                      ASSERT_TRUE(button(name)->isEnabled());
                      // Invoking the signal by name runs whatever is connected to it, so this
                      // tests the connection as well as the slot.
                      QMetaObject::invokeMethod(button(name), "clicked");
                      TipMessageWindow* tip = shownTip();
                      ASSERT_NE(tip, nullptr);
                      EXPECT_EQ(tip->windowTitleText(), QStringLiteral("直播提示"));
                      // Each tip is closed before the next button, so that a button without a tip
                      // of its own cannot pass on the previous one.
                      closeTips();
                  }
                  // The filter matches the beginning of an entry: "scenemix.add" covers the
                  // camera, text and picture layers alike.
                  EXPECT_TRUE(journalOf({"scenemix.add"}).empty());

                  // Start: the facade's start-live settings open.
                  QMetaObject::invokeMethod(button("startLiveButton"), "clicked");
                  EXPECT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveSetupOpen);
                  ASSERT_EQ(journalOf({"screengrab.startCapture"}).size(), 1u);
                  EXPECT_EQ(livePage(), LiveOperationWidget::CancelPage);

                  // Capturing: the layer buttons add their layers.
                  sdk.dataCenter()->setLiveState(DataCenter::kLiveCaptureRunning);
                  // The slots are called directly here. With the capture running, the same buttons
                  // must add layers and show no tip.
                  operation->on_addCameraButton_clicked();
                  operation->on_addTextButton_clicked();
                  operation->on_addImageButton_clicked();
                  EXPECT_EQ(shownTip(), nullptr);
                  // The journal held no such entry before, so these three are the result of the
                  // three calls, in their order.
                  EXPECT_EQ(journalOf({"scenemix.add"}),
                            (std::vector<std::string>{"scenemix.addCameraLayer", "scenemix.addTextLayer",
                                                      "scenemix.addPictureLayer"}));

                  // Cancel: back to the start, the facade stopped.
                  QMetaObject::invokeMethod(button("cancelLiveButton"), "clicked");
                  EXPECT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveIdle);
                  EXPECT_EQ(livePage(), LiveOperationWidget::StartPage);
              }),
              kScenarioDidNotQuit);
}

// The microphone and the system sound each have a button and a tip with a slider. The test checks
// that button, tip, data center and facade stay in step, and that one sound input leaves the other
// alone.
TEST_F(MainWindowTest, TheSoundButtonsAndTipsSwitchAndSetTheVolumes)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  auto* bottom = control<BottomWidget>("bottomWidget");
                  ASSERT_NE(bottom, nullptr);
                  DataCenter* dataCenter = sdk.dataCenter();
                  UIButtonControl* microphone = button("microphoneButton");
                  EXPECT_EQ(microphone->imagePath(), QStringLiteral(":/theme/microphone_btn_enable.png"));

                  // Hovering shows the tip over the button.
                  bottom->on_microphoneButton_hoverEnter(QPointF());
                  VolumeSettingTip* tip = bottom->tip(SoundChannel::Microphone);
                  ASSERT_NE(tip, nullptr);
                  // Each channel has its own tip class behind the common VolumeSettingTip pointer.
                  EXPECT_NE(qobject_cast<MicrophoneSettingTip*>(tip), nullptr);
                  EXPECT_TRUE(tip->isVisible());
                  EXPECT_EQ(tip->size(), QSize(28, 128));
                  const QPoint corner = microphone->mapToGlobal(QPoint(0, 0));
                  // The tip starts 3 pixels left of the button and ends 25 below the button's top.
                  // With the button at (200, 500) its corner is (197, 397), and 397 + 128 gives
                  // 525 for the lower edge.
                  EXPECT_EQ(tip->geometry().topLeft(), QPoint(corner.x() - 3, corner.y() + 22 + 3 - 128));
                  auto* slider = tip->findChild<UISliderControl*>(QStringLiteral("sliderControl"));
                  auto* tipButton = tip->findChild<UIButtonControl*>(QStringLiteral("settingButton"));
                  EXPECT_EQ(slider->value(), 100);
                  EXPECT_TRUE(slider->isEnabled());

                  // Off: both icons change, the slider greys, the facade gets 0.
                  FakeJournal::instance().clear();
                  bottom->on_microphoneButton_clicked();
                  EXPECT_FALSE(dataCenter->microphoneVolumeInfo().enabled);
                  EXPECT_EQ(microphone->imagePath(), QStringLiteral(":/theme/microphone_btn_disable.png"));
                  EXPECT_EQ(tipButton->imagePath(), QStringLiteral(":/theme/microphone_btn_disable.png"));
                  EXPECT_FALSE(slider->isEnabled());
                  // The tip's own button switches it on again; the slider sets the volume.
                  tip->on_settingButton_clicked();
                  EXPECT_TRUE(slider->isEnabled());
                  EXPECT_EQ(microphone->imagePath(), QStringLiteral(":/theme/microphone_btn_enable.png"));
                  slider->setValue(35);
                  EXPECT_EQ(dataCenter->microphoneVolumeInfo().volume, 35);
                  // Counted from the clearing above: switching off sends 0, switching on sends 100
                  // again, and the slider sends 35. The 100 shows that the chosen volume is kept
                  // while the sound is off.
                  EXPECT_EQ(journalOf({"soundgrab.setMicVolume"}),
                            (std::vector<std::string>{"soundgrab.setMicVolume 0", "soundgrab.setMicVolume 100",
                                                      "soundgrab.setMicVolume 35"}));

                  // The system sound is the other input.
                  bottom->on_voiceButton_clicked();
                  EXPECT_FALSE(dataCenter->voiceVolumeInfo().enabled);
                  // Switching off the system sound must not touch the microphone.
                  EXPECT_TRUE(dataCenter->microphoneVolumeInfo().enabled);
                  EXPECT_EQ(button("voiceButton")->imagePath(), QStringLiteral(":/theme/voice_btn_disable.png"));
                  bottom->on_voiceButton_hoverEnter(QPointF());
                  ASSERT_NE(qobject_cast<VoiceSettingTip*>(bottom->tip(SoundChannel::SystemSound)), nullptr);
                  // This tip is opened after its sound was switched off, so it has to take the
                  // state over when shown, not just follow later changes.
                  EXPECT_FALSE(bottom->tip(SoundChannel::SystemSound)
                                   ->findChild<UISliderControl*>(QStringLiteral("sliderControl"))
                                   ->isEnabled());

                  // Once the cursor is elsewhere the tip hides itself.
                  QCursor::setPos(tip->geometry().bottomRight() + QPoint(200, 200));
                  // Runs the hide check by hand. The cursor was moved well outside the tip first,
                  // because the tip stays while the cursor is on it.
                  tip->on_checkHideTimer_timeout();
                  EXPECT_FALSE(tip->isVisible());
              }),
              kScenarioDidNotQuit);
}

// Closing the window only hides it; leaving the program goes through the tray's quit entry, which
// is refused while live. This scenario quits the program itself, so run() is expected to return 0.
TEST_F(MainWindowTest, ItsCloseButtonHidesItAndTheTrayBringsItBack)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  LiveMainWindow* window = mainWindow();
                  ASSERT_NE(window, nullptr);
                  window->close();
                  EXPECT_FALSE(window->isVisible());
                  // The same object must still be found, so the tray shows the old window again
                  // and does not build a new one.
                  ASSERT_EQ(mainWindow(), window) << "only hidden";
                  sdk.loginLogic()->on_openHostshell_triggered(false);
                  EXPECT_TRUE(window->isVisible());

                  // While live, quitting is refused with the living tip.
                  sdk.dataCenter()->setLiveState(DataCenter::kLiving);
                  sdk.loginLogic()->on_quit_triggered(false);
                  ASSERT_NE(shownTip(), nullptr);
                  // The tip belongs to the main window, which must therefore still exist after the
                  // refused quit.
                  EXPECT_EQ(shownTip()->parentWidget(), window);
                  closeTips();
                  // Quitting is allowed again once the state is idle; the tip is closed first so
                  // that it does not stay in the way.
                  sdk.dataCenter()->setLiveState(DataCenter::kLiveIdle);
                  // Quitting may delete the window. A QPointer turns null in that case, where the
                  // plain pointer would be left dangling.
                  const QPointer<LiveMainWindow> closing(window);
                  sdk.loginLogic()->on_quit_triggered(false);
                  // Either outcome counts as closed: the window is deleted already, or it still
                  // exists but is no longer visible.
                  EXPECT_TRUE(closing.isNull() || !closing->isVisible()) << "closed for real";
              }),
              0);
}
