// The companion windows inside the whole application, against the fake
// platform and the real broadcast facade over the fake engines: the video
// settings (opening writes nothing, "ok" stores, "cancel" puts back, the
// speed test picks the bitrate), the room's keyword filter, the net test's
// progress, the preview and the about window.
#include "shellfixture.h"
#include "windowtestsupport.h"

#include "aboutwindow.h"
#include "companionstuning.h"
#include "nettestwindow.h"
#include "previewwindow.h"
#include "roommanagerwindow.h"
#include "videosettingwindow.h"

#include "castkitproxy.h"
#include "loginlogic.h"
#include "sdk.h"

#include "datacenter.h"
#include "endpointsettings.h"
#include "servercommu.h"

#include "fakejournal.h"

#include "httpsink.h"
#include "manualclock.h"
#include "qtwait.h"

#include "pubfunc.h"
#include "versioninfo.h"

#include "uibuttoncontrol.h"
#include "uicheckboxcontrol.h"
#include "uicomboboxcontrol.h"
#include "uilabelcontrol.h"
#include "uilineeditcontrol.h"
#include "uiradiobuttoncontrol.h"
#include "uislidercontrol.h"
#include "uitexteditcontrol.h"
#include "uitexteditcontrolex.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <csignal>
#include <string>

using companions::tuning::kNetTestCloseSeconds;
using companions::tuning::kNetTestCloseTickMs;
using companions::tuning::kNetTestTickMs;
using companions::tuning::kNetTestTimeoutMs;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using viewkittest::ManualClock;
using testsupport::waitFor;
using windowtest::tr;
using windowtest::WindowGuard;

namespace {

// Passed to waitForRequests, requestsOf and fieldOf to pick out one kind of request. The first
// keyword pair reads the room's filter, the second pair changes it.
const QString kPushInfo = QStringLiteral("LivePcApiController/getPushInfo");
const QString kKeywordList = QStringLiteral("KeywordPcApiController/list");
const QString kKeywordStatus = QStringLiteral("KeywordPcApiController/getKwdFilterStatus");
const QString kKeywordSet = QStringLiteral("KeywordPcApiController/batchHandle");
const QString kKeywordSwitch = QStringLiteral("KeywordPcApiController/setKwdFilterStatus");

// The facade's log, beside the application's.
std::string castkitLog()
{
    // The facade logs under the executable's name with "-castkit" appended. The file is read
    // afresh on each call, so a test can note its size first and search from that offset to see
    // later lines alone.
    return testsupport::readFile(QString::fromStdWString(pubfunc::getLogFileDir(
                                                             pubfunc::getAppExeNameWithoutExt() + L"-castkit"))
                                     .toStdString());
}

// The whole text of the settings file: two equal reads mean that nothing stored has changed
// between them.
std::string settingsFile()
{
    return testsupport::readFile(QString::fromStdWString(pubfunc::getUIConfigureFileName()).toStdString());
}

// The defaults matter to the assertions: a noise threshold of 30 and the folder /tmp/recordings
// are what the tests expect back after a store or a cancel, and "fake-device" is a microphone the
// window can list.
KxVelvane::LiveSettings settingsOf(int bitrate, int fps, int ratio, const std::wstring& mic = L"fake-device",
                                   int threshold = 30)
{
    KxVelvane::LiveSettings settings;
    settings.videoBitrate = bitrate;
    settings.videoFps = fps;
    settings.videoRatio = ratio;
    settings.recordSaveFolder = L"/tmp/recordings";
    settings.systemDeviceId = L"fake-device";
    settings.micDeviceId = mic;
    settings.noiseThreshold = threshold;
    return settings;
}

// Asks the facade, not the window: edits the user has not confirmed show up in shownSettings() but
// not here.
KxVelvane::LiveSettings stored(Sdk& sdk)
{
    KxVelvane::LiveSettings settings;
    sdk.castkitProxy()->getConfig(settings);
    return settings;
}

// The search goes through all descendants and gives null when either the name or the type does not
// match. Callers use the result straight away, so the name has to be one the window really has.
template <typename T>
T* child(QObject* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

// Which of the numbered radios is checked; -1 for none.
int checkedRadio(QObject* window, const char* pattern, int count)
{
    // The pattern's %1 is the radio's index: "rateRadionButtonControl%1" with a count of 5 tries
    // the names ending in 0 to 4. A number without a radio is passed over.
    for (int i = 0; i < count; ++i) {
        auto* radio = window->findChild<UIRadioButtonControl*>(QString::fromLatin1(pattern).arg(i));
        if (radio && radio->checkState() == Qt::Checked)
            return i;
    }
    return -1;
}

// Adds to the shell fixture a local target for the upload speed test and a way to open the video
// settings. The tests run inside run(), which hands them the application's Sdk. They act on the
// windows through clicks, slots or signals and then look at three places: the window's controls,
// the settings the facade stores, and what the journal, the logs and the fake platform recorded.
class CompanionsTest : public ShellFixture {
protected:
    void TearDown() override
    {
        // The speed test address set by sendSpeedTestTo must not reach the next test, whose sink,
        // if it has one, listens on a port of its own.
        resetEndpointSettingsForTesting(QString());
        ShellFixture::TearDown();
    }

    // The upload speed test goes to `sink` until the test ends; its address.
    std::string sendSpeedTestTo(const testsupport::HttpSink& sink)
    {
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(sink.isListening());
        const std::string endpoint = "127.0.0.1:" + std::to_string(sink.port());
        useSpeedTestEndpoint(endpoint);
        return endpoint;
    }

    // The caller owns the window and puts it into a WindowGuard at once. A failed creation is
    // recorded here but still returns null, so callers check get() fatally before they go on.
    VideoSettingWindow* openVideoSettings(Sdk& sdk)
    {
        VideoSettingWindow* window = VideoSettingWindow::create();
        EXPECT_NE(window, nullptr);
        if (window) {
            window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.castkitProxy(), sdk.liveLogic());
            window->show();
        }
        return window;
    }
};

} // namespace

// None of the five bitrate radios stands for 1200, hence -1, while 20 fps is the second of four
// frame rates and ratio 3 the last of four resolutions. What cannot be shown must also not be
// replaced in the store: the file's text has to be the same after opening, after a live change and
// after cancel.
TEST_F(CompanionsTest, VideoSettingsShowTheStoredValuesAndOpeningOrALiveChangeWritesNothing)
{
    run([&](Sdk& sdk) {
        // Values the window cannot show: a bitrate it does not offer, a
        // microphone that is gone.
        sdk.castkitProxy()->setConfig(settingsOf(1200, 20, 3, L"gone-mic"));
        // Read after setConfig, so it already holds the odd values. The check that it is not empty
        // keeps the later comparisons from passing on two empty texts.
        const std::string before = settingsFile();
        ASSERT_FALSE(before.empty());
        {
            WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
            ASSERT_TRUE(window.get());
            EXPECT_TRUE(sdk.dataCenter()->windowShowStatus(Data::VideoSettingsWindow));
            EXPECT_EQ(checkedRadio(window.get(), "rateRadionButtonControl%1", 5), -1);
            EXPECT_EQ(checkedRadio(window.get(), "frameRadionButtonControl%1", 4), 1);
            EXPECT_EQ(checkedRadio(window.get(), "resolutionRadionButtonControl%1", 4), 3);
            EXPECT_EQ(child<UISliderControl>(window.get(), "noiseThresholdSlider")->value(), 30);
            EXPECT_EQ(child<UILineEditControl>(window.get(), "dirLineEdit")->text(), "/tmp/recordings");
            auto* mic = child<UIComboBoxControl>(window.get(), "micDeviceCombobox");
            ASSERT_GT(mic->listDataCount(), 0);
            // "gone-mic" is not in the list, so the window falls back to the first entry. Opening
            // alone neither stores that device nor shows the tip about it.
            EXPECT_EQ(mic->currentIndex(), 0);
            EXPECT_FALSE(child<UILabelControl>(window.get(), "settingTipLabel")->isVisible());

            sdk.dataCenter()->setLiveState(DataCenter::kLiveIdle);
            EXPECT_EQ(settingsFile(), before);
            windowtest::click(window.get(), child<UIButtonControl>(window.get(), "cancelButton"));
            // The window may go only in a later turn of the event loop, so the test waits. The
            // guard's QPointer turns null once it is destroyed, which is what isAlive() reports.
            EXPECT_TRUE(waitFor([&] { return !window.isAlive(); }, kWaitMs));
        }
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::VideoSettingsWindow));
        EXPECT_EQ(settingsFile(), before);
    });
}

// The field's text and the stored value part ways here: the text is shortened to fit, the tooltip
// and shownSettings() keep the full path. Were "ok" to take the folder from the field's text, it
// would store a path with an ellipsis in it.
TEST_F(CompanionsTest, ALongRecordingFolderIsCutInItsMiddleAndStoredWhole)
{
    run([&](Sdk& sdk) {
        const QString folder = QStringLiteral("/home/anchor/Documents/KX Files/a folder with a long name/"
                                              "another long folder name/Video Record 2026");
        KxVelvane::LiveSettings settings = settingsOf(800, 16, 0);
        settings.recordSaveFolder = folder.toStdWString();
        sdk.castkitProxy()->setConfig(settings);
        WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
        ASSERT_TRUE(window.get());
        auto* field = child<UILineEditControl>(window.get(), "dirLineEdit");
        // Shown with its start and the folder's own name, the middle left out.
        const QString shown = field->text();
        EXPECT_NE(shown, folder);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Video Record 2026"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Measured with the field's own font, so the shortened text has to fit the widget at its
        // real width.
        EXPECT_LE(field->realWidget()->fontMetrics().horizontalAdvance(shown), field->realWidget()->width());
        EXPECT_EQ(field->toolTip(), folder);
        // What is stored is the whole path.
        EXPECT_EQ(QString::fromStdWString(window->shownSettings().recordSaveFolder), folder);
        windowtest::click(window.get(), child<UIButtonControl>(window.get(), "okButton"));
        EXPECT_EQ(QString::fromStdWString(stored(sdk).recordSaveFolder), folder);
    });
}

// 浏览 opens the folder dialog in the recording folder, wherever the program
// was started from; a folder not made yet (no recording so far) opens the
// nearest folder above it that exists. The folder chosen is shown.
TEST_F(CompanionsTest, TheRecordingFoldersDialogOpensInIt)
{
    // Made outside run(), so the folders are there until the application has gone.
    const testsupport::TempDir folders;
    const QString existing = QString::fromStdString(folders.file("Video Record"));
    const QString chosen = QString::fromStdString(folders.file("chosen"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ASSERT_TRUE(QDir().mkpath(chosen));
    struct Case {
        const char* what;
        QString recordFolder;
        QString opensIn;
    };
    // In the second case neither "2026" nor "evening" is ever made, so the search upwards passes
    // two missing levels before it reaches "Video Record".
    const Case cases[] = {
        {"the folder exists", existing, existing},
        {"not made yet", existing + QStringLiteral("/2026/evening"), existing},
    };
    run([&](Sdk& sdk) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            KxVelvane::LiveSettings settings = settingsOf(800, 16, 0);
            settings.recordSaveFolder = c.recordFolder.toStdWString();
            sdk.castkitProxy()->setConfig(settings);
            WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
            ASSERT_TRUE(window.get());
            QString openedIn;
            // Set up before the click, which blocks in the dialog's loop; the lambda runs inside
            // that loop and has to end the dialog for the click to return. The cast to QDialog is
            // needed because accept() is protected in QFileDialog. The call is virtual, so
            // QFileDialog's version still runs.
            const windowtest::FileDialogWatch watch([&](QFileDialog* dialog) {
                openedIn = dialog->directory().absolutePath();
                // Typed into the name field, which has the focus once the
                // dialog is active (selectFile leaves a focused field alone).
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(name);
                name->setFocus();
                name->setText(chosen);
                // QFileDialog's own accept, as its 选择 button calls it.
                static_cast<QDialog*>(dialog)->accept();
            });
            windowtest::click(window.get(), child<UIButtonControl>(window.get(), "selectDirButton"));
            EXPECT_TRUE(waitFor([&] { return watch.seen(); }, kWaitMs)) << "no folder dialog";
            EXPECT_EQ(openedIn, c.opensIn);
            // The choice is looked up in the window, as it is not confirmed yet. The cancel that
            // follows drops it, and the next case stores its own folder before opening a new
            // window.
            EXPECT_EQ(QString::fromStdWString(window->shownSettings().recordSaveFolder), chosen);
            windowtest::click(window.get(), child<UIButtonControl>(window.get(), "cancelButton"));
        }
    });
}

// A desktop's logout (SIGTERM) while the folder dialog waits for the
// anchor in its own loop: the program quits all the same, with 0.
TEST_F(CompanionsTest, ALogoutWhileTheFolderDialogIsOpenQuits)
{
    // Begins from the default action, so a handler left by an earlier test cannot answer the
    // signal. With no handler put in place during run(), the raise below would end the whole test
    // process.
    std::signal(SIGTERM, SIG_DFL);
    bool dialogSeen = false;
    const int exitCode = run([&](Sdk& sdk) {
        bool exitAsked = false;
        QObject::connect(sdk.loginLogic(), &LoginLogic::sigExitRequested, [&] { exitAsked = true; });
        WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
        ASSERT_TRUE(window.get());
        // The signal is raised from within the dialog's own loop, and the test itself neither
        // accepts nor closes the dialog. The click below can return only if the shutdown gets the
        // program out of that loop.
        const windowtest::FileDialogWatch watch([](QFileDialog*) { ::raise(SIGTERM); });
        windowtest::click(window.get(), child<UIButtonControl>(window.get(), "selectDirButton"));
        EXPECT_TRUE(waitFor([&] { return exitAsked; }, kWaitMs));
        // Copied out because the watch ends with this lambda, while the check comes after run()
        // has returned the exit code.
        dialogSeen = watch.seen();
    });
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(exitCode, 0);
}

// "ok" is the counterpart of the opening test: here the fallback for values without a radio is
// really stored. 1200, 17 and 7 match nothing, so 1000, 25 and 2 take their place, while values
// that can be shown come back unchanged.
TEST_F(CompanionsTest, VideoSettingsOkStoresWhatTheWindowShows)
{
    run([&](Sdk& sdk) {
        struct Case {
            KxVelvane::LiveSettings storedBefore;
            int bitrate, fps, ratio;
        };
        const Case cases[] = {
            {settingsOf(800, 16, 0), 800, 16, 0},
            {settingsOf(2000, 30, 2), 2000, 30, 2},
            {settingsOf(1200, 17, 7), 1000, 25, 2},  // nothing shown: the defaults
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bitrate);
            sdk.castkitProxy()->setConfig(c.storedBefore);
            WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
            ASSERT_TRUE(window.get());
            windowtest::click(window.get(), child<UIButtonControl>(window.get(), "okButton"));
            const KxVelvane::LiveSettings after = stored(sdk);
            EXPECT_EQ(after.videoBitrate, c.bitrate);
            EXPECT_EQ(after.videoFps, c.fps);
            EXPECT_EQ(after.videoRatio, c.ratio);
            // The noise threshold and the folder have to come through "ok" untouched, whichever of
            // the radios needed a default.
            EXPECT_EQ(after.noiseThreshold, 30);
            EXPECT_TRUE(after.recordSaveFolder == L"/tmp/recordings");
        }
        // The user's choice is stored: a radio clicked, then "ok".
        WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
        ASSERT_TRUE(window.get());
        // The last case left 1000 in the store, so the 800 found afterwards can come only from
        // this click: radio 1 stands for 800.
        windowtest::click(window.get(), child<UIRadioButtonControl>(window.get(), "rateRadionButtonControl1"));
        windowtest::click(window.get(), child<UIButtonControl>(window.get(), "okButton"));
        EXPECT_EQ(stored(sdk).videoBitrate, 800);
    });
}

// Two kinds of edit are told apart. The slider's value goes to the facade as it moves, while a
// radio's choice stays in the window until "ok". Closing therefore has to undo the first and
// simply drop the second.
TEST_F(CompanionsTest, TheNoiseSliderStoresItsValueAloneAndCancelPutsEverythingBack)
{
    run([&](Sdk& sdk) {
        const KxVelvane::LiveSettings opened = settingsOf(1000, 25, 2);
        sdk.castkitProxy()->setConfig(opened);
        WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
        ASSERT_TRUE(window.get());
        // Radio 4 stands for 2000. The choice shows in shownSettings() at once, but the facade
        // still has 1000 when the slider stores its own value below.
        windowtest::click(window.get(), child<UIRadioButtonControl>(window.get(), "rateRadionButtonControl4"));
        EXPECT_EQ(window->shownSettings().videoBitrate, 2000);
        child<UISliderControl>(window.get(), "noiseThresholdSlider")->setValue(50);
        // Heard at once, and nothing else of the unconfirmed edits.
        EXPECT_EQ(stored(sdk).noiseThreshold, 50);
        EXPECT_EQ(stored(sdk).videoBitrate, 1000);
        // Closing without "ok" counts as cancel: the threshold goes from 50 back to the 30 it had
        // at opening, and the bitrate stays at 1000 because 2000 was never stored.
        window->close();
        const KxVelvane::LiveSettings after = stored(sdk);
        EXPECT_EQ(after.noiseThreshold, 30);
        EXPECT_EQ(after.videoBitrate, 1000);
    });
}

// The tip depends on whether the chosen microphone is the stored one. The store first names
// "gone-mic" while entry 0 is chosen, which differs; then "fake-device", which is entry 0 itself.
TEST_F(CompanionsTest, AnotherDeviceThanTheStoredOneShowsTheTip)
{
    run([&](Sdk& sdk) {
        sdk.castkitProxy()->setConfig(settingsOf(1000, 25, 2, L"gone-mic"));
        WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
        ASSERT_TRUE(window.get());
        auto* tip = child<UILabelControl>(window.get(), "settingTipLabel");
        window->on_settingTab_selectChanged(1);  // the audio page
        // The slot is called directly because entry 0 is already the current one: choosing it
        // again would be no change of index and so would not reach the slot.
        window->on_micDeviceCombobox_currentIndexChanged(0);
        EXPECT_TRUE(tip->isVisible());
        sdk.castkitProxy()->setConfig(settingsOf(1000, 25, 2, L"fake-device"));
        // The same entry as before, compared now with the device just stored, so the tip has to
        // go.
        window->on_micDeviceCombobox_currentIndexChanged(0);
        EXPECT_FALSE(tip->isVisible());
    });
}

// A measured bitrate is stored as soon as the result arrives, and it stays when the window closes
// without "ok", unlike the noise threshold, which is put back. The signals are emitted by hand, so
// no upload runs.
TEST_F(CompanionsTest, ASpeedTestResultSetsTheRecommendedBitrateAndOutlivesCancel)
{
    run([&](Sdk& sdk) {
        sdk.castkitProxy()->setConfig(settingsOf(500, 25, 2));
        WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
        ASSERT_TRUE(window.get());
        // The start carries a speed of 0, which must not be taken for a result: the stored 500
        // stays.
        Q_EMIT sdk.castkitProxy()->sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STARTED, 0);
        EXPECT_EQ(stored(sdk).videoBitrate, 500);
        // The speed is divided by 1024 before a bitrate is picked: 220 * 1024 gives 220, for which
        // 1600 is recommended. That is radio 3, so the window shows the new value as well as
        // storing it.
        Q_EMIT sdk.castkitProxy()->sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_FINISHED, 220 * 1024);
        EXPECT_EQ(stored(sdk).videoBitrate, 1600);
        EXPECT_EQ(checkedRadio(window.get(), "rateRadionButtonControl%1", 5), 3);
        window->close();
        EXPECT_EQ(stored(sdk).videoBitrate, 1600);
    });
}

namespace {

// The net test window as the live logic makes it over the settings, on
// `clock`, following the facade's test.
NetTestWindow* openNetTestOver(VideoSettingWindow* settings, Sdk& sdk, UIClock& clock)
{
    NetTestWindow* netTest = NetTestWindow::create(settings);
    if (!netTest)
        return nullptr;
    // Set before init(), so that the timers the window starts from there on run on the test's
    // clock.
    netTest->setClock(clock);
    netTest->init(sdk.dataCenter(), sdk.castkitProxy());
    // Wired here by hand. Tests that make a NetTestWindow without this helper call the slot
    // themselves.
    QObject::connect(sdk.castkitProxy(), &CastkitProxy::sigOnUploadSpeedTestStatus, netTest,
                     &NetTestWindow::on_sigOnUploadSpeedTestStatus);
    netTest->show();
    return netTest;
}

} // namespace

// The whole path is followed: the button asks for a push address, the facade uploads to the sink,
// and its two signals take the net test window from testing to done while the settings window
// stores the bitrate. The upload runs in real time; the window's own timers run on the manual
// clock.
TEST_F(CompanionsTest, TestNetRunsTheFacadesTestWhichTheNetTestWindowFollowsToItsEnd)
{
    testsupport::HttpSink sink(204, 2000000);
    const std::string endpoint = sendSpeedTestTo(sink);
    EXPECT_EQ(VideoSettingWindow::speedTestAddress(), QString::fromStdString("http://" + endpoint));

    run([&](Sdk& sdk) {
        logIn(sdk);
        sdk.castkitProxy()->setConfig(settingsOf(500, 25, 2));
        WindowGuard<VideoSettingWindow> settings(openVideoSettings(sdk));
        ASSERT_TRUE(settings.get());
        // Declared before the guard of the window that uses it, so the clock is destroyed after
        // the window.
        ManualClock clock;
        WindowGuard<NetTestWindow> netTest(openNetTestOver(settings.get(), sdk, clock));
        ASSERT_TRUE(netTest.get());
        // Collects the facade's signals in order: entry 0 is the start and entry 1 the result.
        QSignalSpy statuses(sdk.castkitProxy(), &CastkitProxy::sigOnUploadSpeedTestStatus);

        windowtest::click(settings.get(), child<UIButtonControl>(settings.get(), "testNetButton"));
        // The journal shows that the button asked for the companion window. The window followed in
        // this test is the one made above.
        EXPECT_TRUE(waitForJournal("ui.showCompanionWindow 5 1"));
        EXPECT_TRUE(waitForRequests(kPushInfo, 1)) << "a fresh push address is asked for";
        ASSERT_TRUE(waitFor([&] { return statuses.count() >= 1; }, kWaitMs));
        EXPECT_TRUE(netTest->isTesting());
        ASSERT_TRUE(waitFor([&] { return statuses.count() >= 2; }, kWaitMs));
        EXPECT_GT(sink.requests(), 0);
        EXPECT_EQ(netTest->currentPage(), NetTestWindow::DonePage);
        EXPECT_TRUE(netTest->isCountingDown());
        // Entry 1 is the result, and its argument 1 is the speed. The real speed differs from run
        // to run, so the expected bitrate is worked out from it with the same shift by 10 bits, a
        // division by 1024.
        const unsigned speed = statuses.at(1).at(1).toUInt();
        EXPECT_EQ(stored(sdk).videoBitrate, int(pubfunc::getRecommendBitrate(speed >> 10)));
        // Five seconds on, and not before, the window closes by itself.
        clock.advance(kNetTestCloseSeconds * kNetTestCloseTickMs - 1);
        // One millisecond short of the fifth tick, four ticks have passed, and 5 - 4 leaves "1" on
        // the window.
        EXPECT_EQ(netTest->secondsText(), "1");
        clock.advance(1);
        EXPECT_TRUE(waitFor([&] { return !netTest.isAlive(); }, kWaitMs));
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::NetTestWindow));
    });
}

// A test started before the live would go on taking the upload the live
// starts on: the live's start ends it, and its window.
TEST_F(CompanionsTest, ALiveThatStartsEndsANetTestStillRunning)
{
    testsupport::HttpSink sink(204, 2000000);
    sendSpeedTestTo(sink);

    run([&](Sdk& sdk) {
        logIn(sdk);
        WindowGuard<VideoSettingWindow> settings(openVideoSettings(sdk));
        ASSERT_TRUE(settings.get());
        ManualClock clock;
        WindowGuard<NetTestWindow> netTest(openNetTestOver(settings.get(), sdk, clock));
        ASSERT_TRUE(netTest.get());
        QSignalSpy statuses(sdk.castkitProxy(), &CastkitProxy::sigOnUploadSpeedTestStatus);
        windowtest::click(settings.get(), child<UIButtonControl>(settings.get(), "testNetButton"));
        // Waits for a request at the sink as well as for the start signal, so that an upload is
        // really under way when the live begins.
        ASSERT_TRUE(waitFor([&] { return statuses.count() >= 1 && sink.requests() > 0; }, kWaitMs));
        ASSERT_TRUE(netTest->isTesting());

        // Lines from before this point are left out of the search, so an abort logged earlier
        // cannot satisfy it.
        const size_t logFrom = castkitLog().size();
        // The live has only been asked for at this point, and that is already enough to end the
        // test: it must not wait until the state is kLiving.
        sdk.dataCenter()->setLiveState(DataCenter::kLiveStartAsked);
        EXPECT_TRUE(waitFor([&] { return !netTest.isAlive(); }, kWaitMs));
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::NetTestWindow));
        EXPECT_TRUE(waitFor([&] { return castkitLog().find("test abort.", logFrom) != std::string::npos; }, kWaitMs))
            << castkitLog().substr(logFrom);
        // Looked at once the abort is in the log. The one signal is the start; a second would be a
        // result from the stopped test, which would change the stored bitrate.
        EXPECT_EQ(statuses.count(), 1) << "no result of a stopped test";
        sdk.dataCenter()->setLiveState(DataCenter::kLiveIdle);
    });
}

// The speed test would take the live's upload, and the push address it asks
// the platform for would move the live: neither may touch a running live.
TEST_F(CompanionsTest, WhileLiveTheNetTestIsUnavailableAndTheLinkIsLeftAlone)
{
    testsupport::HttpSink sink(204, 2000000);
    sendSpeedTestTo(sink);

    run([&](Sdk& sdk) {
        logIn(sdk);
        // The platform's answer to a live start is given to the facade directly, with an address
        // and a key of the test's own, so that the journal line to wait for is known beforehand.
        sdk.castkitProxy()->requestStartLiveResp(0, "", "rtmp://127.0.0.1/live", "k1");
        sdk.dataCenter()->setLiveState(DataCenter::kLiving);
        // The connect runs on a thread of its own; its result comes after.
        ASSERT_TRUE(waitForJournal("pushlink.connect rtmp://127.0.0.1/live k1"));
        ASSERT_TRUE(waitFor(
            [&] {
                return castkitLog().find("PushlinkHelper::connectSvr url = rtmp://127.0.0.1/live result = 1") !=
                       std::string::npos;
            },
            kWaitMs));
        // The number to compare with later: one connect so far, and nothing done while live may
        // add another.
        const size_t connects = journalOf({"pushlink.connect"}).size();
        ASSERT_EQ(connects, 1u);

        WindowGuard<VideoSettingWindow> window(openVideoSettings(sdk));
        ASSERT_TRUE(window.get());
        auto* button = child<UIButtonControl>(window.get(), "testNetButton");
        auto* tipLabel = child<UILabelControl>(window.get(), "testNetTipLabel");
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(tipLabel->isVisible());
        EXPECT_EQ(tipLabel->text(), tr("QObject", "The speed test is unavailable while live"));
        // The literal text is checked besides tr(), because tr() gives back the English source
        // when no translation is loaded, and the two would then agree without any Chinese on the
        // window.
        EXPECT_EQ(tipLabel->text(), QStringLiteral("直播中无法测速"));
        EXPECT_FALSE(child<UILabelControl>(window.get(), "testNetDescriptionLabel")->isVisible());
        // The click tests the disabled button, and the direct call that follows tests the slot's
        // own refusal, which has to hold even when the button's state does not protect it.
        windowtest::click(window.get(), button);
        window->on_testNetButton_clicked();
        // Pending work gets its turn first; without this the three checks for nothing could pass
        // merely because a request had not arrived yet.
        ASSERT_TRUE(settle(sdk));
        EXPECT_TRUE(requestsOf(kPushInfo).isEmpty());
        EXPECT_EQ(journalCount("ui.showCompanionWindow 5 1"), 0);
        EXPECT_EQ(sink.requests(), 0);

        // A push address the platform hands out meanwhile all the same
        // leaves the link as it is.
        const size_t logFrom = castkitLog().size();
        // Asks the platform for a push address by the ordinary route. The wait for setPublishInfo
        // in the log proves that it reached the facade, so the unchanged connect count means it
        // was left unused and not that it was late.
        sdk.serverCommu()->reqStreamInfo(sdk.dataCenter()->userInfo().uid);
        ASSERT_TRUE(waitFor([&] { return castkitLog().find("Castkit::setPublishInfo", logFrom) != std::string::npos; },
                            kWaitMs));
        EXPECT_EQ(journalOf({"pushlink.connect"}).size(), connects);
        EXPECT_EQ(journalCount("pushlink.disconnect"), 0);

        // The live over, the test is there again.
        sdk.castkitProxy()->stopLive();
        // The window is still the one opened during the live: the change of state alone has to
        // enable the button and swap the two labels back.
        sdk.dataCenter()->setLiveState(DataCenter::kLiveIdle);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(tipLabel->isVisible());
        EXPECT_TRUE(child<UILabelControl>(window.get(), "testNetDescriptionLabel")->isVisible());
    });
}

// Signals are replaced by direct slot calls and time by the manual clock, so the exact tick of
// each change can be checked: first the progress of the bar, then the countdown that follows the
// result.
TEST_F(CompanionsTest, TheNetTestBarStepsOnceEveryTenTicksThenCountsDownToClosing)
{
    run([&](Sdk& sdk) {
        WindowGuard<NetTestWindow> window(NetTestWindow::create(nullptr));
        ASSERT_TRUE(window.get());
        ManualClock clock;
        window->setClock(clock);
        window->init(sdk.dataCenter(), sdk.castkitProxy());
        EXPECT_TRUE(sdk.dataCenter()->windowShowStatus(Data::NetTestWindow));
        EXPECT_EQ(window->currentPage(), NetTestWindow::TestingPage);
        window->on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STARTED, 0);
        EXPECT_TRUE(window->isTesting());
        // Ticks passed, then the bar's value. It is the number of full tens, so 9 ticks give 0 and
        // 49 give 4, up to 5 at tick 50; thirty more ticks leave it there.
        const std::pair<int, int> steps[] = {{9, 0}, {10, 1}, {49, 4}, {50, 5}, {80, 5}};
        int ticks = 0;
        for (const auto& [after, value] : steps) {
            // Moves on by the difference to the last entry: 9, 1, 39, 1 and 30 ticks, 80 in all,
            // which is the count checked after the loop.
            clock.advance((after - ticks) * kNetTestTickMs);
            ticks = after;
            EXPECT_EQ(window->progressValue(), value) << after;
        }
        EXPECT_EQ(clock.repeatingTicks(), 80);
        window->on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_FINISHED, 300000);
        EXPECT_EQ(window->currentPage(), NetTestWindow::DonePage);
        EXPECT_FALSE(window->isTesting());
        EXPECT_FALSE(window->isWaitingForResult());
        window->show();
        QStringList shown;
        for (int i = 0; i < kNetTestCloseSeconds; ++i) {
            // Checked before the tick, so the window has to be visible up to the fifth one. That
            // tick closes it, yet its text can still be read below, because the window is deleted
            // only when the event loop runs again.
            EXPECT_TRUE(window->isVisible());
            clock.advance(kNetTestCloseTickMs);
            shown << window->secondsText();
        }
        // The fifth tick, 5 s after the result, closes the window.
        EXPECT_EQ(shown, (QStringList{"4", "3", "2", "1", "0"}));
        EXPECT_TRUE(waitFor([&] { return !window.isAlive(); }, kWaitMs));
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::NetTestWindow));
    });
}

// Covers the ends of a test other than the usual one: a result with no start before it, no result
// at all, and the user's cancel.
TEST_F(CompanionsTest, TheNetTestShowsAnEarlyResultAndGivesUpWithoutOne)
{
    run([&](Sdk& sdk) {
        {
            // This window is never shown or closed, so it is the guard that deletes it at the end
            // of the block.
            WindowGuard<NetTestWindow> window(NetTestWindow::create(nullptr));
            ASSERT_TRUE(window.get());
            window->init(sdk.dataCenter(), sdk.castkitProxy());
            // No start came first, so no tick has moved the bar: the window goes straight to its
            // last page with the bar at 0.
            window->on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_FINISHED, 1000);
            EXPECT_EQ(window->currentPage(), NetTestWindow::DonePage);
            EXPECT_EQ(window->progressValue(), 0);
        }
        WindowGuard<NetTestWindow> window(NetTestWindow::create(nullptr));
        ASSERT_TRUE(window.get());
        ManualClock clock;
        window->setClock(clock);
        window->init(sdk.dataCenter(), sdk.castkitProxy());
        // The window waits for a result from init() on, before the start signal arrives.
        EXPECT_TRUE(window->isWaitingForResult());
        window->on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STARTED, 0);
        window->show();
        // No result for 15 s: the window gives up then, and not before.
        clock.advance(kNetTestTimeoutMs - 1);
        // One millisecond before the limit nothing may have changed; the single millisecond added
        // below has to bring the timed-out page.
        EXPECT_EQ(window->currentPage(), NetTestWindow::TestingPage);
        EXPECT_TRUE(window->isTesting());
        clock.advance(1);
        EXPECT_EQ(window->currentPage(), NetTestWindow::TimedOutPage);
        EXPECT_FALSE(window->isTesting());
        windowtest::click(window.get(), child<UIButtonControl>(window.get(), "timedOutOkButton"));
        EXPECT_TRUE(waitFor([&] { return !window.isAlive(); }, kWaitMs));
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::NetTestWindow));

        // Cancel closes at once.
        WindowGuard<NetTestWindow> cancelled(NetTestWindow::create(nullptr));
        ASSERT_TRUE(cancelled.get());
        cancelled->init(sdk.dataCenter(), sdk.castkitProxy());
        cancelled->show();
        windowtest::click(cancelled.get(), child<UIButtonControl>(cancelled.get(), "cancelButton"));
        EXPECT_TRUE(waitFor([&] { return !cancelled.isAlive(); }, kWaitMs));
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::NetTestWindow));
    });
}

// The filter goes round once: known values are shown first, the platform's answer replaces them,
// the user's edit is sent, and the data center ends up with what the platform then reports.
TEST_F(CompanionsTest, TheRoomManagerShowsAsksForAndSendsTheKeywordFilter)
{
    run([&](Sdk& sdk) {
        logIn(sdk);
        // Values unlike the platform's "a|b" and switched off, so the test can tell what the
        // window shows at once from what arrives later. The list is shown joined with "|".
        sdk.dataCenter()->setKeyWordList({"x", "y"});
        sdk.dataCenter()->setKeyWordSwitchOn(true);
        WindowGuard<RoomManagerWindow> window(RoomManagerWindow::create());
        ASSERT_TRUE(window.get());
        window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent());
        window->show();
        EXPECT_TRUE(sdk.dataCenter()->windowShowStatus(Data::RoomManagerWindow));
        EXPECT_EQ(window->keyWordTextEdit()->plainText(), "x|y");
        EXPECT_EQ(window->keyWordCheckBox()->checkState(), Qt::Checked);
        // The platform's state replaces it as it arrives.
        ASSERT_TRUE(waitFor([&] { return window->keyWordTextEdit()->plainText() == "a|b"; }, kWaitMs));
        ASSERT_TRUE(waitFor([&] { return window->keyWordCheckBox()->checkState() == Qt::Unchecked; }, kWaitMs));
        // fieldOf gives one entry for each request, so an array with a single 777 also proves that
        // the window asked just once.
        EXPECT_EQ(fieldOf(kKeywordList, "roomId"), QJsonArray{777});
        EXPECT_EQ(fieldOf(kKeywordStatus, "roomId"), QJsonArray{777});

        // No more than 200 characters can be typed.
        EXPECT_EQ(window->keyWordTextEdit()->maxLength(), 200);
        // Cleared first, so that the 200 characters counted below are all typed ones. Of the 210
        // keys sent, the last 10 have to be refused.
        window->keyWordTextEdit()->clear();
        // Key events have to go to the real editor widget inside the control, which is found by
        // its type.
        auto* editor = window->findChild<QTextEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClicks(editor, QString(210, QLatin1Char('w')));
        EXPECT_EQ(window->keyWordTextEdit()->plainText().size(), 200);

        // Holds an empty word in the middle and one at the end. Both are dropped before sending,
        // which leaves "spam|scam".
        window->keyWordTextEdit()->setPlainText("spam||scam|");
        // The platform's answer had left the box unchecked, so one click switches the filter on
        // and a status of 1 is sent.
        windowtest::click(window.get(), window->keyWordCheckBox());
        EXPECT_EQ(window->keyWordCheckBox()->checkState(), Qt::Checked);
        windowtest::click(window.get(), child<UIButtonControl>(window.get(), "okButton"));
        // Both go out at once through the connection pool: either may arrive first.
        ASSERT_TRUE(waitForRequests(kKeywordSet, 1));
        ASSERT_TRUE(waitForRequests(kKeywordSwitch, 1));
        EXPECT_EQ(fieldOf(kKeywordSet, "keywords"), QJsonArray{"spam|scam"});
        EXPECT_EQ(fieldOf(kKeywordSwitch, "status"), QJsonArray{1});
        EXPECT_TRUE(waitFor([&] { return !window.isAlive(); }, kWaitMs));
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::RoomManagerWindow));
        // The platform's filter now: the words and the switch, queried again.
        ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->keyWordList() == QStringList{"spam", "scam"}; }, kWaitMs));
        ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isKeyWordSwitchOn(); }, kWaitMs));
    });
}

// Two ways to send nothing: "ok" with no room to send for, and cancel after an edit. Both windows
// live in one run, so the request counts at the end cover the two together.
TEST_F(CompanionsTest, TheRoomManagerSendsNothingOnCancelOrWithoutARoom)
{
    run([&](Sdk& sdk) {
        // Not logged in: no room.
        {
            WindowGuard<RoomManagerWindow> window(RoomManagerWindow::create());
            ASSERT_TRUE(window.get());
            window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent());
            window->keyWordTextEdit()->setPlainText("a|b");
            window->on_okButton_clicked();
            // Either outcome will do, a window destroyed or one merely hidden. isAlive() comes
            // first because the guard's pointer is null once the window has gone.
            EXPECT_FALSE(window.isAlive() && window->isVisible());
        }
        logIn(sdk);
        WindowGuard<RoomManagerWindow> window(RoomManagerWindow::create());
        ASSERT_TRUE(window.get());
        window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent());
        window->show();
        window->keyWordTextEdit()->setPlainText("never sent");
        windowtest::click(window.get(), child<UIButtonControl>(window.get(), "cancelButton"));
        EXPECT_TRUE(waitFor([&] { return !window.isAlive(); }, kWaitMs));
        settle(sdk);
        // The one query belongs to the second window, opened after the login; the first had no
        // room and so asked for nothing.
        EXPECT_EQ(requestsOf(kKeywordList).size(), 1);
        EXPECT_TRUE(requestsOf(kKeywordSet).isEmpty());
        EXPECT_TRUE(requestsOf(kKeywordSwitch).isEmpty());
    });
}

// The preview is hosted inside a control of the window, so the facade has to let go of it while
// that control still exists. The order of two journal entries shows that it does.
TEST_F(CompanionsTest, ThePreviewIsTakenOutOfItsControlBeforeTheControlGoes)
{
    run([&](Sdk& sdk) {
        WindowGuard<PreviewWindow> window(PreviewWindow::create());
        ASSERT_TRUE(window.get());
        ASSERT_NE(window->previewContentControl(), nullptr);
        // Whatever is placed inside the control is cut off at its edges, so the preview cannot
        // paint over the rest of the window.
        EXPECT_TRUE(window->previewContentControl()->flags() & QGraphicsItem::ItemClipsChildrenToShape);
        window->init(sdk.dataCenter(), sdk.castkitProxy());
        window->show();
        EXPECT_TRUE(sdk.dataCenter()->windowShowStatus(Data::PreviewWindow));
        EXPECT_TRUE(waitForJournal("scenemix.showPreview host"));
        // Puts the control's end into the same journal as the engine's calls, which gives the two
        // events one common order.
        QObject::connect(window->previewContentControl(), &QObject::destroyed,
                         [] { FakeJournal::instance().add("test.previewControlDestroyed"); });
        window->close();
        EXPECT_TRUE(waitFor([&] { return !window.isAlive(); }, kWaitMs));
        // The list is filtered to these two names, so equality demands one of each, with the
        // hiding first. The wait above matters: before it the control may not be destroyed yet.
        EXPECT_EQ(journalOf({"scenemix.hidePreview", "test.previewControlDestroyed"}),
                  (std::vector<std::string>{"scenemix.hidePreview", "test.previewControlDestroyed"}));
        EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::PreviewWindow));
    });
}

// The version comes from the saved version info, so it is saved before the window is made, and a
// new window is opened for each value.
TEST_F(CompanionsTest, TheAboutWindowShowsTheInstalledVersion)
{
    run([&](Sdk&) {
        VersionInfo info = currentVersionInfo();
        for (const char* version : {"1.1.1.0", ""}) {
            info.current_version_code = QString::fromLatin1(version);
            saveVersionInfo(info);
            WindowGuard<AboutWindow> window(AboutWindow::create(nullptr));
            ASSERT_TRUE(window.get());
            // %1 is filled in after the translation, so the expected text follows the wording of
            // the loaded language and holds for a blank version too.
            EXPECT_EQ(child<UILabelControl>(window.get(), "versionLabel")->text(),
                      tr("AboutWindow", "version:%1").arg(QString::fromLatin1(version)));
            window->show();
            windowtest::click(window.get(), child<UIButtonControl>(window.get(), "okButton"));
            EXPECT_TRUE(waitFor([&] { return !window.isAlive(); }, kWaitMs));
        }
    });
}
