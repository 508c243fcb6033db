// A desktop live as the anchor starts it, end to end: the broadcast facade
// loads the product's engines, the anchor fills the start-live settings
// window, picks a region of a moving pattern with the picker, presses play
// on the toolbar and later stops; the live reaches a local RTMP server,
// read back with ffprobe and ffmpeg. The test plays the application's part
// (the platform accepts the title and hands out a push address) and drives
// the windows with real input on a private X display.

#include "icastkit.h"
#include "installcopy.h"
#include "loadedwindows.h"
#include "mediaprobe.h"
#include "nginxrtmp.h"
#include "paths.h"
#include "pulseserver.h"
#include "qtwait.h"
#include "runprogram.h"
#include "screenshot.h"
#include "tempdir.h"
#include "uibuttoncontrol.h"
#include "uicontrol.h"
#include "x11input.h"
#include "x11patternwindow.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kWaitMs = 8000;
constexpr int kLiveMs = 6000;
const std::string kPushCode = "d3sktopL1ve";
const char* const kLibraries[] = {"toolbelt", "toolbeltwindows", "wirekit", "viewkit", "castkit", "soundgrab", "avcpress",
                                  "pushlink", "lensgrab", "scenemix", "screengrab"};

QWidget* shownWindowOf(const char* className)
{
    return desktoplivetest::loadedWindowOf(className, desktoplivetest::Showing::Shown);
}

QWidget* waitForWindow(const char* className)
{
    QWidget* found = nullptr;
    testsupport::waitFor(
        [&] {
            found = shownWindowOf(className);
            return found && found->windowHandle() && found->windowHandle()->isExposed();
        },
        kWaitMs);
    testsupport::runEventsFor(150);
    return found;
}

QPoint centreOf(const QWidget* window, const char* control)
{
    const auto* found = window ? window->findChild<UIControl*>(QString::fromLatin1(control)) : nullptr;
    return found ? found->mapToGlobal(found->rect().center().toPoint()) : QPoint(-1, -1);
}

void typeOnKeyboard(const char* letters)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (const char* letter = letters; *letter; ++letter) {
        const char name[2] = {*letter, 0};
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(*letter == ' ' ? "space" : name));
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
        testsupport::runEventsFor(15);
    }
    XCloseDisplay(display);
}

// The application's side: the platform accepts the title and answers a
// start with the push address, a moment later, as a network reply would.
class Application : public sigslot::has_slots {
public:
    Application(KxVelvane::ICastkit& castkit, std::string url) : m_castkit(castkit), m_url(std::move(url))
    {
        castkit.sigRequestSetLiveInfo.connect(this, &Application::onSetLiveInfo);
        castkit.sigRequestStartLive.connect(this, &Application::onStartLive);
        castkit.sigRequestStopLive.connect(this, &Application::onStopLive);
        castkit.sigStartDeskCapture.connect(this, &Application::onCaptureStarted);
    }
    ~Application() override { disconnect_all(); }

    void onSetLiveInfo(const QString& title, unsigned int)
    {
        m_title = title;
        QTimer::singleShot(50, [this] { m_castkit.setLiveInfoResult(0); });
    }
    void onStartLive()
    {
        ++startRequests;
        QTimer::singleShot(50, [this] { m_castkit.requestStartLiveResp(0, "", m_url, kPushCode); });
    }
    void onStopLive() { ++stopRequests; }
    void onCaptureStarted() { ++captureStarts; }

    QString title() const { return m_title; }
    int startRequests = 0;
    int stopRequests = 0;
    int captureStarts = 0;

private:
    KxVelvane::ICastkit& m_castkit;
    std::string m_url;
    QString m_title;
};

TEST(DesktopLiveEndToEnd, StartedFromTheWindowsTheLiveReachesTheServer)
{
    viewkittest::XInput input;
    ASSERT_TRUE(input.isOpen());
    input.moveTo(QPoint(1279, 799));
    testsupport::X11PatternWindow pattern(qEnvironmentVariable("DISPLAY").toStdString(), {0, 0, 1280, 800});
    ASSERT_TRUE(pattern.isOpen());
    testsupport::PulseServer pulse(testsupport::PulseServer::toneSinksScript({testsupport::ToneSink("speakers")}));
    ASSERT_TRUE(pulse.isRunning()) << pulse.log();
    testsupport::TempDir work;
    testsupport::NginxRtmpServer rtmp(work.file("nginx"));
    ASSERT_TRUE(rtmp.start()) << rtmp.errorLog();

    testsupport::InstallCopy install;
    for (const char* name : kLibraries)
        ASSERT_TRUE(install.addProductFile(kxplat::libraryFileName(name))) << name;
    void* library = ::dlopen(install.file(kxplat::libraryFileName("castkit")).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const auto create = reinterpret_cast<CreateCastkitFunc>(::dlsym(library, "createCastkit"));
    ASSERT_NE(create, nullptr);
    KxVelvane::ICastkit* castkit = create();
    ASSERT_NE(castkit, nullptr);
    KxVelvane::LiveSettings settings;
    castkit->getConfig(settings);
    settings.videoRatio = 0; // 640 x 360
    settings.videoFps = 25;
    settings.videoBitrate = 1200;
    settings.systemDeviceId = L"Default";
    settings.micDeviceId = L"Disable";
    castkit->setConfig(settings);
    Application application(*castkit, rtmp.applicationUrl());

    // The settings window: a title typed, OK.
    KxVelvane::DesktopStartInfo info;
    info.userId = 31337;
    info.fps = 25;
    info.games = {{0, L"others"}, {5, L"Go"}};
    castkit->startDesktopCapture(info);
    QWidget* settingsWindow = waitForWindow("StartLiveSettingsWindow");
    ASSERT_NE(settingsWindow, nullptr);
    input.click(centreOf(settingsWindow, "gameIntroTextEdit"));
    typeOnKeyboard("desktop live");
    testsupport::runEventsFor(100);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(settingsWindow), "settings.png"));
    input.click(centreOf(settingsWindow, "okButton"));

    // The picker after the platform's answer: a drag across the pattern.
    QWidget* picker = waitForWindow("ScreenCapture");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(application.title(), QStringLiteral("desktop live"));
    input.drag(QPoint(200, 150), QPoint(640, 360));
    ASSERT_TRUE(testsupport::waitFor([&] { return application.captureStarts == 1; }, kWaitMs));

    // Play on the toolbar; the live runs.
    QWidget* toolbar = waitForWindow("DesktopVelvaneBarWindow");
    ASSERT_NE(toolbar, nullptr);
    input.click(centreOf(toolbar, "play_btn"));
    ASSERT_TRUE(testsupport::waitFor([&] { return application.startRequests == 1; }, kWaitMs));
    // Off the toolbar, so no button's tip covers the box's band.
    input.moveTo(QPoint(1279, 799));
    testsupport::runEventsFor(kLiveMs);
    EXPECT_TRUE(viewkittest::saveScreenshot(QRect(0, 0, 1280, 800), "desktoplive.png"));

    // Stop on the toolbar, confirmed.
    input.click(centreOf(toolbar, "play_btn"));
    QWidget* confirmation = waitForWindow("TipMessageWindow");
    ASSERT_NE(confirmation, nullptr);
    input.click(centreOf(confirmation, "okButton"));
    ASSERT_TRUE(testsupport::waitFor([&] { return application.stopRequests == 1; }, kWaitMs));
    EXPECT_TRUE(testsupport::waitFor([] { return !shownWindowOf("DesktopLiveRegionBoxWidget"); }, kWaitMs));
    castkit->release();

    const std::string file = rtmp.finishedRecording(kPushCode, kWaitMs);
    ASSERT_FALSE(file.empty()) << rtmp.errorLog();
    const testsupport::MediaProbe probe = testsupport::probeMedia(file);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, 640);
    EXPECT_EQ(probe.height, 360);
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_GT(probe.durationSeconds, kLiveMs / 1000.0 - 2);
    EXPECT_TRUE(probe.firstVideoIsKey);

    // What arrived is the picked region of the pattern, with the scene's
    // watermark in its top left corner: below that the red quadrant, at the
    // bottom right of the region the white one; no orange of the box.
    testsupport::runProgram({"ffmpeg", "-v", "error", "-y", "-sseof", "-1", "-i", file, "-frames:v", "1",
                             viewkittest::screenshotPath("recorded-frame.png").toStdString()});
    std::string raw;
    testsupport::runProgram({"ffmpeg", "-v", "error", "-sseof", "-1", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-"},
                            &raw);
    ASSERT_EQ(raw.size(), size_t(640) * 360 * 3);
    const auto near = [&raw](int x, int y, uint32_t rgb) {
        const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + (size_t(y) * 640 + x) * 3;
        return std::abs(p[0] - int(rgb >> 16 & 0xFF)) < 40 && std::abs(p[1] - int(rgb >> 8 & 0xFF)) < 40 &&
               std::abs(p[2] - int(rgb & 0xFF)) < 40;
    };
    EXPECT_TRUE(near(20, 100, pattern.quadrantColourAt(220, 250)));
    EXPECT_TRUE(near(600, 20, pattern.quadrantColourAt(800, 170)));
    EXPECT_TRUE(near(3, 180, pattern.quadrantColourAt(203, 330)));
    EXPECT_TRUE(near(620, 340, pattern.quadrantColourAt(820, 490)));
}

} // namespace
