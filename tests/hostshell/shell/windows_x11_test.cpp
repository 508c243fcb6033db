// The shell's windows as a person sees them, on a real X display in the
// running application: the login window's error and verify-code rows and
// its account list, the main window of an account without a room, the
// volume tip under real mouse movement, and the tips; each photographed.
#include "shellfixture.h"

#include "accountinfomanager.h"
#include "bottomwidget.h"
#include "livemainwindow.h"
#include "liveoperationwidget.h"
#include "loginlogic.h"
#include "loginwindowex.h"
#include "mainentry.h"
#include "shellwindows.h"
#include "sdk.h"
#include "singleinstanceguard.h"
#include "volumesettingtip.h"

#include "datacenter.h"

#include "pubfunc.h"
#include "qtwait.h"
#include "screenshot.h"
#include "tipmessagewindow.h"
#include "uibuttoncontrol.h"
#include "uicomboboxcontrol.h"
#include "uicomboboxlistwindow.h"
#include "uilineeditcontrol.h"
#include "uislidercontrol.h"
#include "x11input.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>

using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::runEventsFor;
using testsupport::waitFor;
using viewkittest::aroundWindow;
using viewkittest::saveScreenshot;
using viewkittest::XInput;

namespace {

// Long enough for a shown window to be painted on the server.
constexpr int kPaintMs = 400;

class ShellWindowsX11Test : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        useProgramWindows();
        std::remove(QString::fromStdWString(pubfunc::getAccountInfoFileName()).toStdString().c_str());
    }

    static void photograph(QWidget* window, const char* name)
    {
        ASSERT_NE(window, nullptr) << name;
        ASSERT_TRUE(waitFor([&] { return window->isVisible(); }, kWaitMs)) << name;
        runEventsFor(kPaintMs);
        EXPECT_TRUE(saveScreenshot(aroundWindow(window), QString::fromLatin1(name))) << name;
    }
    // Where a control lies on the screen.
    static QPoint centreOf(UIControl* control)
    {
        return control->mapToGlobal(QPoint(control->width() / 2, control->height() / 2));
    }
};

} // namespace

TEST_F(ShellWindowsX11Test, TheLoginWindowsRowsAndItsAccountList)
{
    {
        AccountInfoManager accounts;
        ASSERT_TRUE(accounts.saveAccount({QStringLiteral("主播小明"), QStringLiteral("ST-1"), true, false}));
        ASSERT_TRUE(accounts.saveAccount({QStringLiteral("evening_caster"), QString(), false, false}));
    }
    XInput input;
    ASSERT_TRUE(input.isOpen());
    EXPECT_EQ(run([&](Sdk& sdk) {
                  auto* login = topLevel<LoginWindowEx>();
                  ASSERT_NE(login, nullptr);
                  photograph(login, "login.png");

                  // A password too short: the error row below the button.
                  auto* password = login->findChild<UILineEditControl*>(QStringLiteral("passwordLineEdit"));
                  input.click(centreOf(password));
                  QTest::keyClicks(password->realWidget(), QStringLiteral("12345"));
                  input.click(centreOf(login->findChild<UIButtonControl*>(QStringLiteral("loginButton"))));
                  EXPECT_EQ(login->height(), 366);
                  photograph(login, "login-error.png");

                  // The platform asks for a verify code.
                  LoginCache cache;
                  cache.errorCode = QStringLiteral("52000");
                  cache.captchaId = QStringLiteral("C-1");
                  cache.captchaImage = QImage(100, 40, QImage::Format_RGB32);
                  cache.captchaImage.fill(QColor(40, 140, 130));
                  sdk.dataCenter()->setLoginCache(cache);
                  EXPECT_EQ(login->height(), 414);
                  photograph(login, "login-verifycode.png");

                  // The account list, the pointer over a row shows its delete button.
                  auto* box = login->findChild<UIComboBoxControl*>(QStringLiteral("passportComboBox"));
                  box->on_dropDownList_toggle();
                  UIComboBoxListWindow* list = box->listWindow();
                  ASSERT_TRUE(waitFor([&] { return list->isVisible(); }, kWaitMs));
                  runEventsFor(kPaintMs);
                  const QRect rows(list->mapToGlobal(QPoint(0, 0)), list->size());
                  input.moveTo(QPoint(rows.center().x(), rows.top() + 12));
                  runEventsFor(kPaintMs);
                  EXPECT_TRUE(saveScreenshot(aroundWindow(login).united(rows.adjusted(-8, -8, 8, 8)),
                                             QStringLiteral("login-accounts.png")));
                  box->hideListWindow();
              }),
              kScenarioDidNotQuit);
}

TEST_F(ShellWindowsX11Test, TheMainWindowsTipsAndAnAccountWithoutARoom)
{
    XInput input;
    ASSERT_TRUE(input.isOpen());
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  auto* window = topLevel<LiveMainWindow>();
                  ASSERT_NE(window, nullptr);
                  photograph(window, "main.png");

                  // The volume tip opens under the pointer and goes once it left.
                  auto* microphone = window->findChild<UIButtonControl*>(QStringLiteral("microphoneButton"));
                  auto* bottom = window->findChild<BottomWidget*>(QStringLiteral("bottomWidget"));
                  input.moveTo(centreOf(microphone));
                  ASSERT_TRUE(waitFor([&] {
                      VolumeSettingTip* tip = bottom->tip(SoundChannel::Microphone);
                      return tip && tip->isVisible();
                  }, kWaitMs));
                  VolumeSettingTip* tip = bottom->tip(SoundChannel::Microphone);
                  tip->findChild<UISliderControl*>(QStringLiteral("sliderControl"))->setValue(60);
                  runEventsFor(kPaintMs);
                  EXPECT_TRUE(saveScreenshot(aroundWindow(tip, 24), QStringLiteral("volume-tip.png")));
                  input.click(centreOf(tip->findChild<UIButtonControl*>(QStringLiteral("settingButton"))));
                  EXPECT_FALSE(sdk.dataCenter()->microphoneVolumeInfo().enabled);
                  runEventsFor(kPaintMs);
                  EXPECT_TRUE(saveScreenshot(aroundWindow(tip, 24), QStringLiteral("volume-tip-off.png")));
                  input.moveTo(window->mapToGlobal(QPoint(140, 300)));
                  EXPECT_TRUE(waitFor([&] { return !tip->isVisible(); }, kWaitMs));

                  // The preview before any capture: the tip over the main window.
                  auto* operation = window->findChild<LiveOperationWidget*>(QStringLiteral("liveOperationWidget"));
                  operation->on_previewButton_clicked();
                  photograph(shownTip(), "tip-not-started.png");
                  shownTip()->close();

                  // Quit while live: the living tip.
                  sdk.dataCenter()->setLiveState(DataCenter::kLiving);
                  sdk.loginLogic()->on_quit_triggered(false);
                  photograph(shownTip(), "tip-living.png");
                  shownTip()->close();
                  sdk.dataCenter()->setLiveState(DataCenter::kLiveIdle);

                  // An account without a room may only apply for one.
                  UserInfo user = sdk.dataCenter()->userInfo();
                  user.isAnchor = false;
                  user.roomId = 0;
                  sdk.dataCenter()->setUserInfo(user);
                  photograph(window, "main-apply.png");
              }),
              kScenarioDidNotQuit);
}

TEST_F(ShellWindowsX11Test, ASecondStartShowsItsTip)
{
    SingleInstanceGuard first(lockFile());
    ASSERT_EQ(first.tryAcquire(), SingleInstanceGuard::Result::Acquired);
    bool photographed = false;
    options.createWindows = [&] {
        // The tip is modal: it is photographed and closed from its own loop.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(waitFor([] { return shownTip() != nullptr; }, kWaitMs));
            photograph(shownTip(), "tip-single-instance.png");
            photographed = true;
            shownTip()->close();
        });
        return createProgramWindows();
    };
    char program[] = "hostshell_shell_x11_test";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(runApplication(1, argv, options), 0);
    EXPECT_TRUE(photographed);
}
