// The whole program as a person uses it: velvaneapp, installed from the
// build with its libraries and translation, runs under the sandbox of
// `make run` (the local platform and an RTMP server that records) on a
// private X display with a tray host and a private PulseAudio that plays a
// tone. The test types the login, presses the main window's buttons, sees
// the chat window the tool bar opens and quits through the tray menu, with
// real input through XTEST, and photographs the windows. The live shows a
// window of another program: the anchor picks it in the start-live
// settings, with a title and a game, and starts and ends the live from the
// tool bar above the box around it and from the main window.

#include "programsteps.h"
#include "x11desk.h"

#include "childprocess.h"
#include "installcopy.h"
#include "mediaprobe.h"
#include "polluntil.h"
#include "pulseserver.h"
#include "tempdir.h"
#include "testpaths.h"
#include "x11patternwindow.h"
#include "xvfbserver.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

using namespace std::chrono_literals;
using programtest::X11Desk;
using programtest::photograph;

namespace {

const char* const kAccount = "demo";
const char* const kPassword = "demo1234";
const char* const kPushCode = "demo777";
const char* const kTrayHost = "/usr/bin/trayer";
const QString kChatTitle = QStringLiteral("聊天消息");
const QString kSettingsTitle = QStringLiteral("开始直播设置");
const char* const kLiveTitle = "Sandbox evening";
constexpr auto kLogWait = 30s;
constexpr auto kLiveLength = 20s;

// The system sound: a sound card that plays a tone; the microphone: a tone
// as a source.
std::string pulseScript()
{
    return testsupport::PulseServer::toneSinksScript({testsupport::ToneSink("speakers", "Speakers")}) +
           "load-module module-sine-source source_name=microphone frequency=660\n"
           "set-default-source microphone\n";
}

// Where the main window's live button lies, from its layout (window coordinates).
const QPoint kLiveButton(140, 193);
// The start-live settings, from their layout (window coordinates): the
// window-live choice, the first row of the window list, the title, the
// game's drop-down and OK.
const QPoint kWindowLiveChoice(236, 87);
const QPoint kFirstListedWindow(100, 118);
const QPoint kTitleEdit(200, 245);
const QPoint kGameChoice(200, 328);
const QPoint kOkButton(271, 452);
// The tool bar over a followed window (no full-screen button): its left
// edge on the box's, just above the box's band; play first, chat fifth.
constexpr int kToolbarWidth = 245;
constexpr int kToolbarHeight = 44;
constexpr int kBoxBand = 30;
constexpr int kBoxBorder = 5;
constexpr int kToolbarGap = 2;
const QPoint kPlayButton(22, 22);
const QPoint kChatButton(166, 22);

QString outputDir()
{
    const QString dir = qEnvironmentVariable("PROGRAM_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

std::string dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/kx/zolive";
}

std::string applicationLog()
{
    return testsupport::readFile(dataFolder() + "/log/velvaneapp.log");
}

std::string castkitLog()
{
    return testsupport::readFile(dataFolder() + "/log/velvaneapp-castkit.log");
}

// Waits until `read()` holds `text` after offset `from`; where it starts, or npos.
size_t waitForText(const std::function<std::string()>& read, const std::string& text, size_t from = 0,
                   std::chrono::milliseconds timeout = kLogWait)
{
    size_t at = std::string::npos;
    testsupport::pollUntil(
        [&] {
            at = read().find(text, from);
            return at != std::string::npos;
        },
        timeout, [] { std::this_thread::sleep_for(100ms); });
    return at;
}

// The time of day of the log line at `at`, in seconds ("... HH:MM:SS YYYY: mmm [...").
double lineTime(const std::string& log, size_t at)
{
    const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    static const std::regex stamp("(\\d\\d):(\\d\\d):(\\d\\d) \\d+: (\\d+) ");
    std::smatch match;
    const std::string line = log.substr(start, at - start);
    if (!std::regex_search(line, match, stamp))
        return -1;
    return std::stoi(match[1]) * 3600.0 + std::stoi(match[2]) * 60.0 + std::stoi(match[3]) +
           std::stoi(match[4]) / 1000.0;
}

std::string tail(const std::string& text, size_t bytes = 4000)
{
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// Everything the program meets on a user's desktop, for one run.
class ProgramRig {
public:
    ProgramRig() : m_xvfb("1280x800x24")
    {
        if (!m_xvfb.isRunning()) {
            m_failure = "Xvfb did not start";
            return;
        }
        m_pulse = std::make_unique<testsupport::PulseServer>(pulseScript());
        if (!m_pulse->isRunning() || !m_pulse->waitUntilSinksKeepPace()) {
            m_failure = "PulseAudio did not start: " + m_pulse->log();
            return;
        }
        // What the anchor streams: a moving picture away from the program's windows.
        testsupport::X11PatternWindow::Geometry where;
        where.x = 800;
        where.y = 420;
        where.width = 448;
        where.height = 252;
        m_pattern = std::make_unique<testsupport::X11PatternWindow>(m_xvfb.display(), where);
        m_desk = std::make_unique<X11Desk>(m_xvfb.display());
        if (!m_pattern->isOpen() || !m_desk->isOpen()) {
            m_failure = "the display cannot be used";
            return;
        }
        m_trayHost = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{kTrayHost, "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--transparent", "false", "--tint", "0x4080c0"},
            m_work.path(), std::vector<std::string>{"DISPLAY=" + m_xvfb.display()});
        install();
    }

    const std::string& failure() const { return m_failure; }
    X11Desk& desk() { return *m_desk; }
    const std::string& workFolder() const { return m_work.path(); }
    const std::string& installFolder() const { return m_install.folder(); }
    // Where the window the anchor streams lies.
    QRect liveWindowArea() const { return m_desk->geometry(m_pattern->windowId()); }

    // The sandbox around the installed program, as `make run` starts it.
    std::unique_ptr<testsupport::ChildProcess> startProgram()
    {
        return std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{testsupport::testBinDir() + "/velvane_sandbox", "--install",
                                     m_install.folder(), "--work", m_work.file("sandbox"), "--viewer-interval-ms",
                                     "600", "--", m_install.file("velvaneapp")},
            m_work.path(),
            std::vector<std::string>{"DISPLAY=" + m_xvfb.display(), "QT_QPA_PLATFORM=xcb"});
    }

    std::vector<std::string> recordings() const
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_work.file("sandbox/rtmp/record"), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(std::string(kPushCode) + "-", 0) == 0)
                files.push_back(entry.path().string());
        }
        return files;
    }

private:
    void install()
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(testsupport::productBinDir(), error)) {
            const std::string name = entry.path().filename().string();
            if (name == "config.ini")
                continue;
            if (!m_install.addProductFile(name)) {
                m_failure = "cannot install " + name;
                return;
            }
        }
    }

    std::string m_failure;
    testsupport::TempDir m_work;
    testsupport::XvfbServer m_xvfb;
    std::unique_ptr<testsupport::PulseServer> m_pulse;
    std::unique_ptr<testsupport::X11PatternWindow> m_pattern;
    std::unique_ptr<X11Desk> m_desk;
    std::unique_ptr<testsupport::ChildProcess> m_trayHost;
    testsupport::InstallCopy m_install;
};

QPoint at(const QRect& window, const QPoint& offset)
{
    return window.topLeft() + offset;
}

// Where a window lies once it stays there: a program may still move it
// just after it shows.
QRect restingGeometry(const X11Desk& desk, unsigned long window)
{
    QRect last;
    testsupport::pollUntil(
        [&] {
            const QRect now = desk.geometry(window);
            const bool resting = !now.isEmpty() && now == last;
            last = now;
            return resting;
        },
        10s, [] { std::this_thread::sleep_for(250ms); });
    return last;
}

} // namespace

TEST(Program, LogsInGoesLiveFromTheDesktopAndQuitsThroughTheTray)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    auto program = rig.startProgram();
    ASSERT_TRUE(program->started());
    const auto diagnose = [&] {
        return "program output:\n" + tail(program->standardOutput()) + tail(program->standardError()) +
               "\napplication log:\n" + tail(applicationLog()) + "\nfacade log:\n" + tail(castkitLog(), 2000);
    };

    // The login, typed as a person types it; then the main window, with the
    // anchor's profile from the platform.
    const programtest::LoginResult login = programtest::logIn(desk, kAccount, kPassword, outputDir());
    ASSERT_TRUE(login.failure.empty()) << login.failure << "\n" << diagnose();
    ASSERT_NE(waitForText(applicationLog, "ServerEvent::S2C_AnchorInfoResp is_anchor = 1"), std::string::npos)
        << diagnose();
    EXPECT_FALSE(desk.isViewable(login.loginWindow)) << "the login window closes";
    std::this_thread::sleep_for(1s);
    const QRect mainArea = desk.geometry(login.mainWindow);
    EXPECT_EQ(mainArea.size(), QSize(280, 675));
    EXPECT_TRUE(photograph(desk, login.mainWindow, outputDir(), QStringLiteral("main.png")));

    // Start: the settings for the live open over the desktop.
    desk.click(at(mainArea, kLiveButton));
    const unsigned long settings = desk.waitForWindow(kSettingsTitle, kLogWait);
    ASSERT_NE(settings, 0u) << diagnose();
    const QRect settingsArea = restingGeometry(desk, settings);
    EXPECT_TRUE(photograph(desk, settings, outputDir(), QStringLiteral("settings.png")));

    // The anchor streams a window: the window choice lists the windows of
    // other programs, and a name typed in the list picks one. Then the title,
    // and the second game from the drop-down.
    desk.click(at(settingsArea, kWindowLiveChoice));
    ASSERT_NE(waitForText(castkitLog, "StartLiveSettingsWindow::searchThread end."), std::string::npos) << diagnose();
    desk.click(at(settingsArea, kFirstListedWindow));
    desk.type("pattern");  // the live window's title, "Pattern"
    desk.click(at(settingsArea, kTitleEdit));
    desk.type(kLiveTitle);
    desk.click(at(settingsArea, kGameChoice));
    const QPoint belowGameChoice = at(settingsArea, kGameChoice + QPoint(0, 40));
    ASSERT_TRUE(testsupport::pollUntil([&] { return desk.windowAt(belowGameChoice) != settings; }, 10s,
                                       [] { std::this_thread::sleep_for(100ms); }))
        << "the game list does not drop down";
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(desk.save(settingsArea.adjusted(-8, -8, 8, 160), outputDir() + "/settings-games.png"));
    desk.press("Down");
    desk.press("Return");
    ASSERT_TRUE(testsupport::pollUntil([&] { return desk.windowAt(belowGameChoice) == settings; }, 10s,
                                       [] { std::this_thread::sleep_for(100ms); }))
        << "the game list stays open";
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(photograph(desk, settings, outputDir(), QStringLiteral("settings-filled.png")));
    desk.click(at(settingsArea, kOkButton));
    // The platform hears of the title and the game (the list's first is "others", 0).
    ASSERT_NE(waitForText(applicationLog,
                          std::string("ServerCommu::reqSetLiveInfo roomId = 777, title = ") + kLiveTitle + ", gameId = 1"),
              std::string::npos)
        << diagnose();
    ASSERT_NE(waitForText(applicationLog, "LiveLogic::on_sigStartDeskCapture"), std::string::npos) << diagnose();
    EXPECT_TRUE(testsupport::pollUntil([&] { return !desk.isViewable(settings); }, 10s,
                                       [] { std::this_thread::sleep_for(100ms); }))
        << "the settings close once the platform took them";

    // The picked window is captured: the box lies around it, the tool bar above.
    const QRect liveArea = rig.liveWindowArea();
    const QRect toolbarArea(QPoint(liveArea.left() - kBoxBorder,
                                   liveArea.top() - kBoxBand - kToolbarGap - kToolbarHeight),
                            QSize(kToolbarWidth, kToolbarHeight));
    unsigned long toolbar = 0;
    ASSERT_TRUE(testsupport::pollUntil(
        [&] {
            toolbar = desk.windowAt(toolbarArea.topLeft() + kPlayButton);
            return toolbar && desk.geometry(toolbar) == toolbarArea;
        },
        10s, [] { std::this_thread::sleep_for(100ms); }))
        << "no tool bar above the box around the live window; there is a window at "
        << desk.geometry(toolbar).x() << "," << desk.geometry(toolbar).y() << " of "
        << desk.geometry(toolbar).width() << "x" << desk.geometry(toolbar).height() << "\n"
        << diagnose();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(desk.save(QRect(QPoint(0, 0), desk.screenSize()), outputDir() + "/screen-picked.png"));

    // Play on the tool bar: the platform's push address is used.
    desk.click(toolbarArea.topLeft() + kPlayButton);
    const size_t live = waitForText(applicationLog, "LiveLogic::on_sigStartLive bSucc = 1, liveState = 4");
    ASSERT_NE(live, std::string::npos) << diagnose();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(photograph(desk, login.mainWindow, outputDir(), QStringLiteral("main-living.png")));
    // The chat window, from the tool bar; then the pointer rests off the
    // bar, so that no tip covers the box's band in the photographs.
    desk.click(toolbarArea.topLeft() + kChatButton);
    desk.moveTo(QPoint(desk.screenSize().width() - 1, desk.screenSize().height() - 1));

    // While live the sandbox's viewers chat and come and go: their lines reach
    // the chat window the tool bar opened, the viewer count the box's band.
    const unsigned long chat = desk.waitForWindow(kChatTitle, kLogWait);
    EXPECT_NE(chat, 0u) << diagnose();
    EXPECT_NE(waitForText(applicationLog, "ServerEvent::onDanMuChatMessage roomId = 777, uid = 5001"),
              std::string::npos)
        << diagnose();
    std::this_thread::sleep_for(kLiveLength);
    if (chat) {
        EXPECT_TRUE(photograph(desk, chat, outputDir(), QStringLiteral("chat.png")));
    }

    EXPECT_TRUE(desk.save(QRect(QPoint(0, 0), desk.screenSize()), outputDir() + "/screen-living.png"));
    // Stop from the main window: the live ends here and on the platform.
    const size_t beforeStop = applicationLog().size();
    desk.click(at(mainArea, kLiveButton));
    const size_t stop = waitForText(applicationLog, "LiveLogic::stopLive liveState = 5", beforeStop);
    ASSERT_NE(stop, std::string::npos) << diagnose();
    EXPECT_NE(waitForText(applicationLog, "ServerEvent::S2C_StopLiveResp error_code = ", stop), std::string::npos)
        << diagnose();
    const std::string log = applicationLog();
    const double liveSeconds = lineTime(log, stop) - lineTime(log, live);
    // The chat window goes with the live (hidden, for the next one), and so
    // do the box and the tool bar.
    EXPECT_TRUE(testsupport::pollUntil([&] { return !chat || !desk.isViewable(chat); }, 10s,
                                       [] { std::this_thread::sleep_for(100ms); }));
    EXPECT_TRUE(testsupport::pollUntil([&] { return !desk.isViewable(toolbar); }, 10s,
                                       [] { std::this_thread::sleep_for(100ms); }))
        << "the tool bar stays after the live";

    // Quit through the tray: its menu's last item.
    const unsigned long tray = desk.findWindowOfClass("trayer");
    ASSERT_NE(tray, 0u) << "no tray host";
    const QRect trayArea = desk.geometry(tray);
    desk.click(QPoint(trayArea.right() - 12, trayArea.center().y()), 3);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(desk.save(QRect(QPoint(trayArea.right() - 260, 0), QSize(270, 200)), outputDir() + "/traymenu.png"));
    desk.press("Up");
    desk.press("Return");
    ASSERT_TRUE(program->wait(60s)) << diagnose();
    EXPECT_TRUE(program->exited());
    EXPECT_EQ(program->exitCode(), 0) << diagnose();
    EXPECT_NE(applicationLog().find("mainEntry retCode = 0"), std::string::npos) << diagnose();
    EXPECT_NE(applicationLog().find("velvaneapp.exe end with retCode = 0"), std::string::npos) << diagnose();

    // What the RTMP server recorded: H.264 and AAC, as long as the live.
    const std::vector<std::string> files = rig.recordings();
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files.front());
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.audioCodec, "aac");
    ASSERT_GT(liveSeconds, 0);
    EXPECT_NEAR(probe.durationSeconds, liveSeconds, liveSeconds * 0.05)
        << "recorded " << probe.durationSeconds << " s of a " << liveSeconds << " s live";
}
