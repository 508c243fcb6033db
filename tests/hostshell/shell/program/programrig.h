#pragma once
// Everything the whole-program tests share: the program installed from the
// build under the sandbox of `make run`, on a private X display with a
// window manager, a tray host and a private PulseAudio (ProgramRig), the
// places of the windows' buttons from their layouts, and what reads the
// logs, the screen and the recordings.

#include "programsteps.h"
#include "x11desk.h"

#include "childprocess.h"
#include "installcopy.h"
#include "mediaprobe.h"
#include "openboxwm.h"
#include "polluntil.h"
#include "pulseserver.h"
#include "runprogram.h"
#include "tempdir.h"
#include "testpaths.h"
#include "x11paintedwindow.h"
#include "x11patternwindow.h"
#include "xvfbserver.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace programtest {

using namespace std::chrono_literals;


inline const char* const kAccount = "demo";
inline const char* const kPassword = "demo1234";
inline const char* const kPushCode = "demo777";
inline const char* const kTrayHost = "/usr/bin/trayer";
inline const QString kChatTitle = QStringLiteral("聊天消息");
inline const QString kSettingsTitle = QStringLiteral("开始直播设置");
inline const QString kPickerTitle = QStringLiteral("GLScreenCapture");
inline const QString kVideoSettingsTitle = QStringLiteral("视频设置");
inline const QString kNetTestTitle = QStringLiteral("网速测试");
inline const QString kPreviewTitle = QStringLiteral("直播预览");
inline const QString kLayerManagerTitle = QStringLiteral("编辑图层");
inline const QString kPictureSettingsTitle = QStringLiteral("图片设置");
inline const QString kPictureDialogTitle = QStringLiteral("选择一个图片文件");
inline const char* const kLiveTitle = "Sandbox evening";
// The window over the streamed one.
constexpr QRgb kCoverColour = 0xC040C0;
constexpr auto kLogWait = 30s;
// How often the sandbox's viewers write: four times a second where 40 chat
// lines (half of what they send) are to come within the walk, else at a
// reader's pace.
constexpr int kBusyRoomIntervalMs = 250;
constexpr int kQuietRoomIntervalMs = 600;
constexpr auto kPoll = 100ms;

// The system sound: a sound card that plays a tone; the microphone: a
// capture source over a line that plays another at a sound card's pace.
inline std::string pulseScript()
{
    return testsupport::PulseServer::toneSinksScript(
               {testsupport::ToneSink("speakers", "Speakers"),
                testsupport::ToneSink("micline", "MicLine", 44100, 1, "mono", 660)}) +
           "load-module module-remap-source master=micline.monitor source_name=microphone "
           "source_properties=device.description=Microphone\n"
           "set-default-source microphone\n";
}

// The main window's buttons, from its layout (window coordinates): the live
// button, then the companions' rows (preview, settings, room manager; camera,
// text, picture).
inline const QPoint kLiveButton(140, 193);
inline const QPoint kPreviewButton(61, 282);
inline const QPoint kPictureButton(218, 358);
// The start-live settings, from their layout (window coordinates): the
// window-live choice, the first row of the window list, the title, the
// game's drop-down and OK.
inline const QPoint kWindowLiveChoice(236, 87);
inline const QPoint kFirstListedWindow(100, 118);
inline const QPoint kTitleEdit(200, 245);
inline const QPoint kGameChoice(200, 328);
inline const QPoint kOkButton(271, 452);
// The tool bar: 44 high, its buttons 36 wide from 4 in; over a region
// play, camera, record, settings, chat, preview, full screen and the mini
// button (281 wide), over a followed window the same without full screen.
constexpr int kToolbarHeight = 44;
inline const QSize kRegionToolbar(281, kToolbarHeight);
inline const QSize kWindowToolbar(245, kToolbarHeight);
enum ToolbarButton { Play, Camera, Record, Settings, Chat, Preview };
inline QPoint toolbarButton(const QRect& toolbar, ToolbarButton button)
{
    return toolbar.topLeft() + QPoint(22 + 36 * int(button), 22);
}
// The region box: a 5-pixel orange border around what is captured and a
// band 30 high on one side of it.
constexpr QRgb kBoxOrange = 0xFF7A23;
constexpr int kBoxBorder = 5;
constexpr int kBoxBand = 30;
// The tool bar's ground.
constexpr QRgb kToolbarGround = 0x222222;
// The video settings while live: in place of the speed test's second line,
// a red tip beside the speed test's button (window coordinates, from the
// layout), and the window's cancel.
inline const QPoint kTestNetButton(68, 113);
inline const QRect kTestNetTip(122, 110, 160, 20);
constexpr QRgb kTipRed = 0xF03C3C;
inline const QPoint kVideoSettingsCancel(129, 601);
inline const QPoint kVideoSettingsOk(274, 601);
// The main window's settings button, between preview and room manager
// (window coordinates, from its layout).
inline const QPoint kSettingButton(140, 282);
// The video settings' resolution 1920*1080, the last of its row (window
// coordinates, from the layout).
inline const QPoint kResolution1080p(300, 423);
// The chat window's view of all messages (window coordinates, from its
// layout): the rows it shows and the track of its scroll bar.
// A menu's last item, from the menu's bottom edge.
constexpr int kLastMenuItemFromBottom = 18;
// The close box of a themed window, from its top right corner.
inline QPoint closeBox(const QRect& window)
{
    return QPoint(window.width() - 23, 20);
}
// The picture settings' "选择" and "取消" (window coordinates, from the layout).
inline const QPoint kPictureSelectButton(343, 63);
inline const QPoint kPictureCancelButton(136, 191);
inline const QRect kChatLines(4, 78, 300, 196);
inline const QRect kChatScrollTrack(308, 78, 10, 196);
// The scroll bar's thumb is darker than its track; at the bottom it ends
// this close to the track's end.
constexpr int kThumbGrey = 225;
constexpr int kThumbFromBottom = 6;
constexpr QRgb kViewerNameBlue = 0x5A9CEF;
constexpr QRgb kGiftCountOrange = 0xFF7A24;

inline QString outputDir(const char* run)
{
    const QString dir = qEnvironmentVariable("PROGRAM_SCREENSHOT_DIR", QDir::tempPath()) + "/" + run;
    QDir().mkpath(dir);
    return dir;
}

inline std::string dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/kx/zolive";
}

inline std::string applicationLog()
{
    return testsupport::readFile(dataFolder() + "/log/velvaneapp.log");
}

inline std::string castkitLog()
{
    return testsupport::readFile(dataFolder() + "/log/velvaneapp-castkit.log");
}

// Waits until `read()` holds `text` after offset `from`; where it starts, or npos.
inline size_t waitForText(const std::function<std::string()>& read, const std::string& text, size_t from = 0,
                   std::chrono::milliseconds timeout = kLogWait)
{
    size_t at = std::string::npos;
    testsupport::pollUntil(
        [&] {
            at = read().find(text, from);
            return at != std::string::npos;
        },
        timeout, [] { std::this_thread::sleep_for(kPoll); });
    return at;
}

inline size_t occurrences(const std::string& text, const std::string& what, size_t from = 0)
{
    size_t count = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The time of day of the log line at `at`, in seconds ("... HH:MM:SS YYYY: mmm [...").
inline double lineTime(const std::string& log, size_t at)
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

inline std::string tail(const std::string& text, size_t bytes = 4000)
{
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

inline bool near(QRgb pixel, QRgb colour, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// How many pixels of `area` in `picture` are within `tolerance` of `colour`.
inline int pixelsNear(const QImage& picture, const QRect& area, QRgb colour, int tolerance)
{
    int count = 0;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += near(picture.pixel(x, y), colour, tolerance) ? 1 : 0;
    }
    return count;
}

// The frames of a recording from `fromSeconds` for `seconds`, `perSecond`
// of them a second, as ffmpeg decodes them.
inline std::vector<QImage> recordedFrames(const std::string& file, const testsupport::MediaProbe& probe, double fromSeconds,
                                   double seconds, int perSecond)
{
    std::string raw;
    testsupport::runProgram({"ffmpeg", "-v", "error", "-ss", std::to_string(fromSeconds), "-t",
                             std::to_string(seconds), "-i", file, "-vf", "fps=" + std::to_string(perSecond), "-f",
                             "rawvideo", "-pix_fmt", "rgb24", "-"},
                            &raw);
    std::vector<QImage> frames;
    const size_t frameBytes = size_t(probe.width) * size_t(probe.height) * 3;
    for (size_t at = 0; frameBytes > 0 && at + frameBytes <= raw.size(); at += frameBytes) {
        QImage frame(reinterpret_cast<const uchar*>(raw.data() + at), probe.width, probe.height, probe.width * 3,
                     QImage::Format_RGB888);
        frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
    }
    return frames;
}

// Everything the program meets on a user's desktop, for one run.
class ProgramRig {
public:
    ProgramRig()
        : m_home("HOME", m_work.file("home")), m_data("XDG_DATA_HOME", m_work.file("data")), m_xvfb("1280x800x24")
    {
        // A user of their own, who has not logged in before.
        std::filesystem::create_directories(m_work.file("home"));
        std::filesystem::create_directories(m_work.file("data"));
        if (!m_xvfb.isRunning()) {
            m_failure = "Xvfb did not start";
            return;
        }
        m_windowManager = std::make_unique<testsupport::OpenboxWindowManager>(m_xvfb.display());
        if (!m_windowManager->isRunning()) {
            m_failure = "openbox did not start: " + m_windowManager->log();
            return;
        }
        m_pulse = std::make_unique<testsupport::PulseServer>(pulseScript());
        if (!m_pulse->isRunning() || !m_pulse->waitUntilSinksKeepPace()) {
            m_failure = "PulseAudio did not start: " + m_pulse->log();
            return;
        }
        m_desk = std::make_unique<X11Desk>(m_xvfb.display());
        if (!m_desk->isOpen()) {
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
    const std::string& display() const { return m_xvfb.display(); }
    X11Desk& desk() { return *m_desk; }

    // A window of another program where the anchor put it (its frame's top
    // left), once the window manager has taken it.
    bool place(unsigned long window, const QPoint& topLeft)
    {
        return testsupport::pollUntil([&] { return m_windowManager->manages(window); }, 10s,
                                      [] { std::this_thread::sleep_for(kPoll); }) &&
               m_desk->placeWindow(window, topLeft, 10s);
    }

    // The sandbox around the installed program, as `make run` starts it;
    // the sandbox's viewers write every `viewerIntervalMs`.
    void startProgram(int viewerIntervalMs)
    {
        m_program = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{testsupport::testBinDir() + "/velvane_sandbox", "--install",
                                     m_install.folder(), "--work", m_work.file("sandbox"), "--viewer-interval-ms",
                                     std::to_string(viewerIntervalMs), "--", m_install.file("velvaneapp")},
            m_work.path(),
            std::vector<std::string>{"DISPLAY=" + m_xvfb.display(), "QT_QPA_PLATFORM=xcb"});
    }
    testsupport::ChildProcess& program() { return *m_program; }
    // The program's own process under the sandbox (what a desktop signals
    // at logout); -1 when none runs.
    pid_t programProcess() const
    {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::canonical(m_install.file("velvaneapp"), error);
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code unreadable;
            if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) == program)
                return static_cast<pid_t>(std::stol(name));
        }
        return -1;
    }

    // The sandbox and the program started (startProgram), then the demo
    // anchor logged in through the login window (logIn, its photographs in
    // `photos`) until the platform has said the account is an anchor's. The
    // result's failure says what did not happen, with the diagnosis.
    LoginResult startAndLogIn(int viewerIntervalMs, const QString& photos)
    {
        startProgram(viewerIntervalMs);
        LoginResult login;
        if (!m_program->started()) {
            login.failure = "the sandbox did not start";
            return login;
        }
        login = logIn(*m_desk, kAccount, kPassword, photos);
        if (!login.failure.empty())
            login.failure += "\n" + diagnose();
        else if (waitForText(applicationLog, "ServerEvent::S2C_AnchorInfoResp is_anchor = 1") == std::string::npos)
            login.failure = "the platform did not tell the anchor's information\n" + diagnose();
        return login;
    }

    std::string diagnose() const
    {
        return "sandbox and program output:\n" + tail(m_program->standardOutput()) +
               tail(m_program->standardError()) + "\napplication log:\n" + tail(applicationLog()) +
               "\nfacade log:\n" + tail(castkitLog(), 2000);
    }

    // What the RTMP server recorded, oldest first.
    std::vector<std::string> serverRecordings() const { return filesIn(m_work.file("sandbox/rtmp/record"), kPushCode); }
    // What the program recorded itself (the documents folder of an empty home).
    static std::vector<std::string> localRecordings()
    {
        const char* home = std::getenv("HOME");
        return filesIn(std::string(home ? home : "") + "/Documents/KX Files/Video Record", "");
    }

    // Quits through the tray menu ("退出"), and the sandbox ends with the program.
    void quitThroughTheTray()
    {
        ASSERT_TRUE(programtest::chooseFromTray(*m_desk, 1)) << "no tray menu";
        ASSERT_TRUE(m_program->wait(60s)) << diagnose();
        EXPECT_TRUE(m_program->exited());
        EXPECT_EQ(m_program->exitCode(), 0) << diagnose();
        EXPECT_NE(applicationLog().find("velvaneapp.exe end with retCode = 0"), std::string::npos) << diagnose();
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

    static std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix)
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string m_failure;
    testsupport::TempDir m_work;
    testsupport::ScopedEnv m_home;
    testsupport::ScopedEnv m_data;
    testsupport::XvfbServer m_xvfb;
    std::unique_ptr<testsupport::OpenboxWindowManager> m_windowManager;
    std::unique_ptr<testsupport::PulseServer> m_pulse;
    std::unique_ptr<X11Desk> m_desk;
    std::unique_ptr<testsupport::ChildProcess> m_trayHost;
    testsupport::InstallCopy m_install;
    std::unique_ptr<testsupport::ChildProcess> m_program;
};

// A window of another program in one colour.
inline std::unique_ptr<testsupport::X11PaintedWindow> plainWindow(const std::string& display, const char* title,
                                                           QSize size, unsigned long colour)
{
    testsupport::X11PaintedWindow::Placement where;
    where.area.width = size.width();
    where.area.height = size.height();
    where.background = colour;
    where.title = title;
    // The X server paints its background; nothing else is drawn.
    return std::make_unique<testsupport::X11PaintedWindow>(display, where,
                                                           [](void*, unsigned long, const std::atomic<bool>&) {});
}

inline QPoint at(const QRect& window, const QPoint& offset)
{
    return window.topLeft() + offset;
}

inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    return testsupport::pollUntil(condition, timeout, [] { std::this_thread::sleep_for(kPoll); });
}

// Where a window lies once it stays there: a program may still move it
// just after it shows.
inline QRect restingGeometry(const X11Desk& desk, unsigned long window)
{
    QRect last;
    waitUntil([&] {
        const QRect now = desk.geometry(window);
        const bool resting = !now.isEmpty() && now == last;
        last = now;
        return resting;
    });
    return last;
}

// Waits until the RTMP server's recording of the live holds `seconds` of
// picture; the recording's path, or empty.
inline std::string waitForServerRecording(const ProgramRig& rig, size_t index, double seconds)
{
    std::string file;
    waitUntil(
        [&] {
            const std::vector<std::string> files = rig.serverRecordings();
            if (files.size() <= index)
                return false;
            file = files[index];
            return testsupport::probeMedia(file).lastVideoSeconds >= seconds;
        },
        kLogWait + std::chrono::seconds(int(seconds)));
    return file;
}

// Opens the start-live settings from the main window.
inline unsigned long startLive(X11Desk& desk, const QRect& mainArea)
{
    desk.click(at(mainArea, kLiveButton));
    return desk.waitForWindow(kSettingsTitle, kLogWait);
}

// Play on the tool bar, once the tool bar is what lies on top there (just
// after the picker closes, the window manager may still be stacking it).
// A person whose click did nothing clicks again: so does this, once, after
// photographing the screen as play-missed.png and telling on the test's
// output what lay under the pointer. True once the tool bar took a click.
inline bool pressPlay(X11Desk& desk, unsigned long toolbar, const QString& photos)
{
    constexpr auto kClickAnswer = 10s;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QPoint play = toolbarButton(restingGeometry(desk, toolbar), Play);
        if (!waitUntil([&] { return desk.isOnTopAt(toolbar, play); }))
            std::cerr << "the tool bar is not on top at " << play.x() << "," << play.y() << "\n";
        const size_t from = castkitLog().size();
        desk.click(play);
        if (waitForText(castkitLog, "DesktopVelvaneBarWindow::on_play_btn_clicked", from, kClickAnswer) !=
            std::string::npos)
            return true;
        const QRect under = desk.geometry(desk.windowAt(play));
        std::cerr << "the tool bar did not take the click at " << play.x() << "," << play.y()
                  << "; on top there: a window at " << under.x() << "," << under.y() << " of " << under.width()
                  << "x" << under.height() << "\n";
        desk.save(QRect(QPoint(0, 0), desk.screenSize()), photos + "/play-missed.png");
    }
    return false;
}

// The tool bar of a region just picked, once it shows, then play on it and
// the live's start in the application log after `appLogFrom`; the tool
// bar, or 0 with what did not come told.
inline unsigned long playOnTheToolBar(ProgramRig& rig, const QString& photos, size_t appLogFrom = 0)
{
    X11Desk& desk = rig.desk();
    const unsigned long toolbar = desk.waitForWindowOfSize(kRegionToolbar, kLogWait);
    EXPECT_NE(toolbar, 0u) << "no tool bar\n" << rig.diagnose();
    if (!toolbar)
        return 0;
    desk.restPointer();
    EXPECT_TRUE(pressPlay(desk, toolbar, photos));
    const bool live =
        waitForText(applicationLog, "LiveLogic::on_sigStartLive bSucc = 1, liveState = 4", appLogFrom) !=
        std::string::npos;
    EXPECT_TRUE(live) << "the live did not start\n" << rig.diagnose();
    return live ? toolbar : 0;
}

// The dialog that a window's button opens (a file or folder dialog titled
// `title`), photographed as `name` and closed with Escape; false when it
// did not open, with the failure told when it stays open.
inline bool visitDialog(X11Desk& desk, const QRect& windowArea, const QPoint& button, const QString& title,
                        const QString& photos, const QString& name)
{
    desk.click(at(windowArea, button));
    const unsigned long dialog = desk.waitForWindow(title, kLogWait);
    if (!dialog)
        return false;
    EXPECT_TRUE(photograph(desk, dialog, photos, name));
    desk.press("Escape");
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(dialog); })) << "the dialog " << title.toStdString()
                                                                       << " stays open";
    return true;
}

// The layer manager, from the menu of the layer under the preview's middle
// (a right click there, then the menu's last item): photographed as
// layer-manager.png and closed by its close box. With `menuPhoto`, the
// preview is photographed under that name while the menu is open.
inline void visitLayerManager(ProgramRig& rig, unsigned long preview, const QRect& previewArea, const QString& photos,
                              const QString& menuPhoto = QString())
{
    X11Desk& desk = rig.desk();
    desk.click(previewArea.center(), 3);
    unsigned long layerMenu = 0;
    ASSERT_TRUE(waitUntil([&] {
        layerMenu = desk.windowAt(previewArea.center() + QPoint(8, 8));
        return layerMenu && layerMenu != desk.windowAt(previewArea.topLeft() + QPoint(2, 2));
    })) << "no layer menu";
    if (!menuPhoto.isEmpty()) {
        EXPECT_TRUE(photograph(desk, preview, photos, menuPhoto));
    }
    const QRect layerMenuArea = desk.geometry(layerMenu);
    desk.click(QPoint(layerMenuArea.center().x(), layerMenuArea.bottom() - kLastMenuItemFromBottom));
    const unsigned long layerManager = desk.waitForWindow(kLayerManagerTitle, kLogWait);
    ASSERT_NE(layerManager, 0u) << rig.diagnose();
    const QRect layerManagerArea = restingGeometry(desk, layerManager);
    EXPECT_TRUE(photograph(desk, layerManager, photos, QStringLiteral("layer-manager.png")));
    desk.click(at(layerManagerArea, closeBox(layerManagerArea)));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(layerManager); })) << "the layer manager stays open";
}

// A tip, once it rests, photographed as `name` and closed by its one button
// (centred in its row); true once it has closed.
inline bool closeTip(X11Desk& desk, unsigned long tip, const QString& photos, const QString& name)
{
    const QRect area = restingGeometry(desk, tip);
    EXPECT_TRUE(photograph(desk, tip, photos, name));
    desk.click(QPoint(area.center().x(), area.bottom() + 1 - kTipButtonsFromBottom));
    return waitUntil([&] { return !desk.isViewable(tip); });
}

// The rows of the chat view that hold a viewer's chat line (a blue name
// and no orange gift count), one point on each name, top first.
inline std::vector<QPoint> viewerLines(const QImage& view)
{
    std::vector<QPoint> names;
    int lineTop = -1;
    bool gift = false;
    int nameX = 0;
    for (int y = 0; y <= view.height(); ++y) {
        int blueAt = -1;
        bool orange = false;
        for (int x = 0; y < view.height() && x < view.width(); ++x) {
            const QRgb pixel = view.pixel(x, y);
            if (blueAt < 0 && near(pixel, kViewerNameBlue, 40))
                blueAt = x;
            orange = orange || near(pixel, kGiftCountOrange, 40);
        }
        if (blueAt >= 0 && lineTop < 0) {
            lineTop = y;
            gift = false;
            nameX = blueAt;
        }
        gift = gift || orange;
        if ((blueAt < 0 || y == view.height()) && lineTop >= 0) {
            // A whole line, not one cut by the view's edges.
            if (!gift && lineTop > 0 && y < view.height() && y - lineTop >= 6)
                names.push_back(QPoint(nameX + 4, (lineTop + y) / 2));
            lineTop = -1;
        }
    }
    return names;
}

// The main window's camera and text buttons, beside the picture's (window
// coordinates, from its layout).
inline const QPoint kCameraButton(61, 358);
inline const QPoint kTextButton(140, 358);

} // namespace programtest
