// A change of the video settings that misses the disk, in the running
// application on a real X display: config.ini 20 bytes under its bound, a
// full disk and a read-only data folder. The anchor is told once, in the
// program's tip over the main window (photographed), and once there is room
// again the next change saves everything chosen, so that the next start of
// the program finds it all.
#include "shellfixture.h"

#include "castkitproxy.h"
#include "livemainwindow.h"
#include "sdk.h"

#include "savefault.h"

#include "pubfunc.h"
#include "qtwait.h"
#include "rigskip.h"
#include "screenshot.h"
#include "tipmessagewindow.h"
#include "uichildlookup.h"
#include "uilabelcontrol.h"
#include "unicode.h"

#include <QDir>
#include <QMetaObject>

#include <string>

using castkittest::SaveFault;
using castkittest::ScopedSaveFault;
using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::runEventsFor;
using testsupport::waitFor;
using viewkittest::aroundWindow;
using viewkittest::saveScreenshot;

namespace {

// Long enough for a shown window to be painted on the server.
constexpr int kPaintMs = 400;

const QString kNotSavedText = QStringLiteral("设置未能保存，请检查磁盘空间或文件夹权限");

// Turns the event loop until what was posted before has run: a tip the
// facade's tell would bring up is shown by then.
void runPostedEvents()
{
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return reached; }, kWaitMs));
}

class SettingsSaveX11Test : public ShellFixture, public testing::WithParamInterface<SaveFault> {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        useProgramWindows();
    }
};

TEST_P(SettingsSaveX11Test, TheAnchorIsToldOnceAndTheNextSaveKeepsEverythingChosen)
{
    ScopedSaveFault fault(GetParam(), kxplat::wideToUtf8(pubfunc::getAppDataPath()) + "/configure");
    if (!fault.isReady())
        VELVANE_RIG_UNAVAILABLE(fault.lastError());
    const std::wstring folder =
        (QDir::homePath() + QStringLiteral("/the folder chosen for the recordings of every live from this day on"))
            .toStdWString();
    const QString photo = QStringLiteral("settings-not-saved-%1.png").arg(castkittest::saveFaultName(GetParam()));

    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  auto* window = topLevel<LiveMainWindow>();
                  ASSERT_NE(window, nullptr);
                  CastkitProxy* facade = sdk.castkitProxy();
                  KxVelvane::LiveSettings live;
                  facade->getConfig(live);
                  live.videoBitrate = 1500;
                  facade->setConfig(live);
                  ASSERT_NO_FATAL_FAILURE(runPostedEvents());
                  ASSERT_EQ(shownTip(), nullptr);
                  ASSERT_TRUE(fault.inflict()) << fault.lastError();

                  // A new folder and 1080p: not saved, and the anchor hears of it.
                  live.recordSaveFolder = folder;
                  live.videoRatio = 3;
                  facade->setConfig(live);
                  ASSERT_TRUE(waitFor([] { return shownTip() != nullptr; }, kWaitMs));
                  TipMessageWindow* tip = shownTip();
                  EXPECT_EQ(tip->parentWidget(), window);
                  EXPECT_EQ(tip->windowTitleText(), QStringLiteral("直播提示"));
                  auto* text = findOptionalChild<UILabelControl>(tip, QStringLiteral("text11"));
                  ASSERT_NE(text, nullptr);
                  EXPECT_EQ(text->text(), kNotSavedText);
                  runEventsFor(kPaintMs);
                  EXPECT_TRUE(saveScreenshot(aroundWindow(window).united(aroundWindow(tip)), photo));
                  tip->close();

                  // More changes while there is no room: no second tip.
                  live.noiseThreshold = 40;
                  live.micDeviceId = L"Disable";
                  facade->setConfig(live);
                  ASSERT_NO_FATAL_FAILURE(runPostedEvents());
                  EXPECT_EQ(shownTip(), nullptr);

                  // Room again: one more change saves it all.
                  ASSERT_TRUE(fault.makeRoom()) << fault.lastError();
                  live.videoBitrate = 1800;
                  facade->setConfig(live);
                  ASSERT_NO_FATAL_FAILURE(runPostedEvents());
                  EXPECT_EQ(shownTip(), nullptr);
              }),
              kScenarioDidNotQuit);

    // The next start of the program.
    EXPECT_EQ(run([&](Sdk& sdk) {
                  KxVelvane::LiveSettings live;
                  sdk.castkitProxy()->getConfig(live);
                  EXPECT_EQ(live.videoBitrate, 1800);
                  EXPECT_EQ(live.videoRatio, 3);
                  EXPECT_EQ(live.recordSaveFolder, folder);
                  EXPECT_EQ(live.noiseThreshold, 40);
                  EXPECT_EQ(live.micDeviceId, L"Disable");
                  ASSERT_NO_FATAL_FAILURE(runPostedEvents());
                  EXPECT_EQ(shownTip(), nullptr);
              }),
              kScenarioDidNotQuit);
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsSaveX11Test,
                         testing::Values(SaveFault::FileAtItsBound, SaveFault::FullDisk, SaveFault::ReadOnlyFolder),
                         [](const testing::TestParamInfo<SaveFault>& param) {
                             return std::string(castkittest::saveFaultName(param.param));
                         });

} // namespace
