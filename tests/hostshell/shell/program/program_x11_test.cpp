// The whole program as a person uses it: velvaneapp, installed from the
// build with its libraries and translation, runs under the sandbox of
// `make run` (the local platform with viewers who chat, and an RTMP server
// that records) on a private X display with a window manager, a tray host
// and a private PulseAudio that plays a tone. The test presses, drags,
// types and right-clicks through XTEST, as a person does, and photographs
// every window it meets.
//
// Two runs of the program, each with a user of its own:
// - a live of a screen region at the screen's top, dragged from inside
//   another program's window, with a local recording, the video settings
//   and the chat window opened while live;
// - a logout and a second login, then a live of another program's window
//   that a third one half covers, with the preview, its layer manager and
//   the picture settings opened while live.
// Each ends the live from the main window and quits through the tray.
// What the RTMP server and the local recording wrote is checked frame by
// frame where it matters.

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
const QString kPickerTitle = QStringLiteral("GLScreenCapture");
const QString kVideoSettingsTitle = QStringLiteral("视频设置");
const QString kNetTestTitle = QStringLiteral("网速测试");
const QString kPreviewTitle = QStringLiteral("直播预览");
const QString kLayerManagerTitle = QStringLiteral("编辑图层");
const QString kPictureSettingsTitle = QStringLiteral("图片设置");
const QString kPictureDialogTitle = QStringLiteral("选择一个图片文件");
const char* const kLiveTitle = "Sandbox evening";
// The window over the streamed one.
constexpr QRgb kCoverColour = 0xC040C0;
constexpr auto kLogWait = 30s;
// How often the sandbox's viewers write: four times a second where 40 chat
// lines (half of what they send) are to come within the walk, else at a
// reader's pace.
constexpr int kBusyRoomIntervalMs = 250;
constexpr int kQuietRoomIntervalMs = 600;
constexpr auto kPoll = 100ms;

// The system sound: a sound card that plays a tone; the microphone: a tone
// as a source.
std::string pulseScript()
{
    return testsupport::PulseServer::toneSinksScript({testsupport::ToneSink("speakers", "Speakers")}) +
           "load-module module-sine-source source_name=microphone frequency=660\n"
           "set-default-source microphone\n";
}

// The main window's buttons, from its layout (window coordinates): the live
// button, then the companions' rows (preview, settings, room manager; camera,
// text, picture).
const QPoint kLiveButton(140, 193);
const QPoint kPreviewButton(61, 282);
const QPoint kPictureButton(218, 358);
// The start-live settings, from their layout (window coordinates): the
// window-live choice, the first row of the window list, the title, the
// game's drop-down and OK.
const QPoint kWindowLiveChoice(236, 87);
const QPoint kFirstListedWindow(100, 118);
const QPoint kTitleEdit(200, 245);
const QPoint kGameChoice(200, 328);
const QPoint kOkButton(271, 452);
// The tool bar: 44 high, its buttons 36 wide from 4 in; over a region
// play, camera, record, settings, chat, preview, full screen and the mini
// button (281 wide), over a followed window the same without full screen.
constexpr int kToolbarHeight = 44;
const QSize kRegionToolbar(281, kToolbarHeight);
const QSize kWindowToolbar(245, kToolbarHeight);
enum ToolbarButton { Play, Camera, Record, Settings, Chat, Preview };
QPoint toolbarButton(const QRect& toolbar, ToolbarButton button)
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
const QPoint kTestNetButton(68, 113);
const QRect kTestNetTip(122, 110, 160, 20);
constexpr QRgb kTipRed = 0xF03C3C;
const QPoint kVideoSettingsCancel(129, 601);
// The chat window's view of all messages (window coordinates, from its
// layout): the rows it shows and the track of its scroll bar.
// A menu's last item, from the menu's bottom edge.
constexpr int kLastMenuItemFromBottom = 18;
// The close box of a themed window, from its top right corner.
QPoint closeBox(const QRect& window)
{
    return QPoint(window.width() - 23, 20);
}
// The picture settings' "选择" and "取消" (window coordinates, from the layout).
const QPoint kPictureSelectButton(343, 63);
const QPoint kPictureCancelButton(136, 191);
const QRect kChatLines(4, 78, 300, 196);
const QRect kChatScrollTrack(308, 78, 10, 196);
// The scroll bar's thumb is darker than its track; at the bottom it ends
// this close to the track's end.
constexpr int kThumbGrey = 225;
constexpr int kThumbFromBottom = 6;
constexpr QRgb kViewerNameBlue = 0x5A9CEF;
constexpr QRgb kGiftCountOrange = 0xFF7A24;

QString outputDir(const char* run)
{
    const QString dir = qEnvironmentVariable("PROGRAM_SCREENSHOT_DIR", QDir::tempPath()) + "/" + run;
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
        timeout, [] { std::this_thread::sleep_for(kPoll); });
    return at;
}

size_t occurrences(const std::string& text, const std::string& what, size_t from = 0)
{
    size_t count = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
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

bool near(QRgb pixel, QRgb colour, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// How many pixels of `area` in `picture` are within `tolerance` of `colour`.
int pixelsNear(const QImage& picture, const QRect& area, QRgb colour, int tolerance)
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
std::vector<QImage> recordedFrames(const std::string& file, const testsupport::MediaProbe& probe, double fromSeconds,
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
std::unique_ptr<testsupport::X11PaintedWindow> plainWindow(const std::string& display, const char* title,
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

QPoint at(const QRect& window, const QPoint& offset)
{
    return window.topLeft() + offset;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    return testsupport::pollUntil(condition, timeout, [] { std::this_thread::sleep_for(kPoll); });
}

// Where a window lies once it stays there: a program may still move it
// just after it shows.
QRect restingGeometry(const X11Desk& desk, unsigned long window)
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
std::string waitForServerRecording(const ProgramRig& rig, size_t index, double seconds)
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
unsigned long startLive(X11Desk& desk, const QRect& mainArea)
{
    desk.click(at(mainArea, kLiveButton));
    return desk.waitForWindow(kSettingsTitle, kLogWait);
}

// The rows of the chat view that hold a viewer's chat line (a blue name
// and no orange gift count), one point on each name, top first.
std::vector<QPoint> viewerLines(const QImage& view)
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

} // namespace

// A live of a region at the screen's top: the region is dragged from inside
// another program's window (the first step leaves it); the box's band and
// the tool bar stay on the screen and out of what is captured, and nothing
// of the tool bar reaches the stream. While live the anchor records
// locally (● then 确定: saved, no failure, a whole file), opens the video
// settings (no speed test while live) and, once 40 chat lines have arrived,
// the chat window, which shows the newest of them and a ban menu for every
// viewer's line right-clicked. The live ends from the main window, the
// anchor quits through the tray.
TEST(Program, GoesLiveFromARegionAtTheScreensTopRecordsLocallyAndAnswersTheChat)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    const QString photos = outputDir("region");

    // The anchor's desktop: a picture in the top left corner of the screen
    // and a small window over its corner, where the drag will start; it
    // ends on the bare desktop.
    const auto picture = plainWindow(rig.display(), "Picture", QSize(300, 180), 0x2040D0);
    ASSERT_TRUE(picture->isOpen());
    ASSERT_TRUE(rig.place(picture->windowId(), QPoint(0, 0)));
    const auto notes = plainWindow(rig.display(), "Notes", QSize(160, 40), 0x20B030);
    ASSERT_TRUE(notes->isOpen());
    ASSERT_TRUE(rig.place(notes->windowId(), QPoint(0, 0)));
    const QPoint press(20, 8);
    const QRect region(press, QSize(400, 225));
    // The region with its box, tool bar and tips.
    const QRect aroundTheRegion(0, 0, 700, 400);
    const QRect notesFrame = desk.geometry(desk.windowAt(press));
    ASSERT_TRUE(notesFrame.contains(press) && !notesFrame.contains(region.bottomRight()))
        << "the small window lies at " << notesFrame.x() << "," << notesFrame.y() << " of " << notesFrame.width()
        << "x" << notesFrame.height();
    ASSERT_EQ(desk.windowAt(region.bottomRight()), 0u) << "the drag does not end on the bare desktop";

    rig.startProgram(kBusyRoomIntervalMs);
    ASSERT_TRUE(rig.program().started());
    const programtest::LoginResult login = programtest::logIn(desk, kAccount, kPassword, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure << "\n" << rig.diagnose();
    ASSERT_NE(waitForText(applicationLog, "ServerEvent::S2C_AnchorInfoResp is_anchor = 1"), std::string::npos)
        << rig.diagnose();
    const QRect mainArea = restingGeometry(desk, login.mainWindow);
    EXPECT_TRUE(photograph(desk, login.mainWindow, photos, QStringLiteral("main.png")));

    // Start: a screen region, the settings' first choice, with a title.
    const unsigned long settings = startLive(desk, mainArea);
    ASSERT_NE(settings, 0u) << rig.diagnose();
    const QRect settingsArea = restingGeometry(desk, settings);
    desk.click(at(settingsArea, kTitleEdit));
    desk.type("Top of the screen");
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings-region.png")));
    desk.click(at(settingsArea, kOkButton));

    // The picker shows the frozen screen; the anchor hovers the small
    // window (it is highlighted), presses inside it and drags out of it in
    // one step, to the right and down.
    const unsigned long picker = desk.waitForWindow(kPickerTitle, kLogWait);
    ASSERT_NE(picker, 0u) << rig.diagnose();
    desk.moveTo(press);
    EXPECT_TRUE(desk.waitUntilStill(QRect(QPoint(0, 0), desk.screenSize()), 5s));
    EXPECT_TRUE(desk.save(QRect(QPoint(0, 0), desk.screenSize()), photos + "/picker-hover.png"));
    desk.drag(press, {region.bottomRight()});

    // The box around the dragged region: its border just outside the
    // rectangle from the press to the release, on every side.
    const unsigned long toolbar = desk.waitForWindowOfSize(kRegionToolbar, kLogWait);
    ASSERT_NE(toolbar, 0u) << "no tool bar\n" << rig.diagnose();
    desk.restPointer();
    const QRect screen(QPoint(0, 0), desk.screenSize());
    EXPECT_TRUE(desk.waitUntilStill(screen, 5s));
    const QImage boxed = desk.grab(screen);
    boxed.save(photos + "/region-box.png");
    const auto orange = [&](int x, int y) { return near(boxed.pixel(x, y), kBoxOrange, 24); };
    for (const QPoint& inside : {region.topLeft(), region.topRight(), region.bottomLeft(), region.bottomRight()}) {
        EXPECT_FALSE(orange(inside.x(), inside.y())) << "the box covers " << inside.x() << "," << inside.y();
    }
    EXPECT_TRUE(orange(region.left() - 1, region.center().y()) && orange(region.right() + 1, region.center().y()) &&
                orange(region.center().x(), region.top() - 1) && orange(region.center().x(), region.bottom() + 1))
        << "the region does not start at the press (" << press.x() << "," << press.y() << ")";

    // The band and the tool bar: on the screen and off the region (the band
    // cannot go above a region at the top; it goes below).
    const auto bandRows = [&](int top) {
        int rows = 0;
        for (int y = top; y < top + kBoxBand; ++y) {
            if (y >= 0 && y < boxed.height() &&
                pixelsNear(boxed, QRect(region.left(), y, region.width(), 1), kBoxOrange, 24) > region.width() / 2)
                ++rows;
        }
        return rows;
    };
    const int bandAbove = bandRows(region.top() - kBoxBand);
    const int bandBelow = bandRows(region.bottom() + 1);
    EXPECT_TRUE(bandAbove == kBoxBand || bandBelow == kBoxBand)
        << "no whole band on the screen: " << bandAbove << " rows above the region, " << bandBelow << " below";
    const QRect toolbarArea = desk.geometry(toolbar);
    EXPECT_TRUE(screen.contains(toolbarArea)) << "the tool bar at " << toolbarArea.x() << "," << toolbarArea.y();
    EXPECT_FALSE(toolbarArea.intersects(region)) << "the tool bar at " << toolbarArea.x() << "," << toolbarArea.y()
                                                 << " lies over the region";

    // Play on the tool bar; the pointer then rests off the region.
    desk.click(toolbarButton(toolbarArea, Play));
    ASSERT_NE(waitForText(applicationLog, "LiveLogic::on_sigStartLive bSucc = 1, liveState = 4"), std::string::npos)
        << rig.diagnose();
    desk.restPointer();
    // Three seconds of the stream with nothing but the desktop in the region.
    const std::string served = waitForServerRecording(rig, 0, 3.0);
    ASSERT_FALSE(served.empty()) << rig.diagnose();
    EXPECT_TRUE(desk.save(screen, photos + "/screen-live.png"));

    // A local recording from the tool bar: ● starts it, ● and 确定 end it;
    // each says so in its tip, and no failure is told.
    size_t facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    desk.restPointer();
    EXPECT_NE(waitForText(castkitLog, "本地录制已开始", facadeFrom), std::string::npos) << rig.diagnose();
    EXPECT_TRUE(desk.waitUntilStill(aroundTheRegion, 2s));
    EXPECT_TRUE(desk.save(aroundTheRegion, photos + "/recording-started.png"));

    // The video settings while live: the speed test is unavailable, and says
    // why; a click on it starts none.
    desk.click(toolbarButton(toolbarArea, Settings));
    const unsigned long videoSettings = desk.waitForWindow(kVideoSettingsTitle, kLogWait);
    ASSERT_NE(videoSettings, 0u) << rig.diagnose();
    const QRect videoSettingsArea = restingGeometry(desk, videoSettings);
    EXPECT_TRUE(photograph(desk, videoSettings, photos, QStringLiteral("video-settings-live.png")));
    EXPECT_GT(pixelsNear(desk.grab(kTestNetTip.translated(videoSettingsArea.topLeft())), QRect(0, 0, 160, 18), kTipRed,
                         40),
              20)
        << "no tip that the speed test is unavailable while live";
    facadeFrom = castkitLog().size();
    desk.click(at(videoSettingsArea, kTestNetButton));
    desk.click(at(videoSettingsArea, kVideoSettingsCancel));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(videoSettings); })) << "the video settings stay open";
    EXPECT_EQ(desk.findWindow(kNetTestTitle), 0u) << "the net test opened while live";
    EXPECT_EQ(castkitLog().find("TestSpeed::startUploadSpeedTest", facadeFrom), std::string::npos)
        << "a speed test ran while live";

    facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    EXPECT_TRUE(programtest::confirm(desk, photos, QStringLiteral("stop-recording-question.png"))) << rig.diagnose();
    desk.restPointer();
    EXPECT_NE(waitForText(castkitLog, "本地录制已保存", facadeFrom), std::string::npos) << rig.diagnose();
    EXPECT_TRUE(desk.waitUntilStill(aroundTheRegion, 2s));
    EXPECT_TRUE(desk.save(aroundTheRegion, photos + "/recording-saved.png"));
    EXPECT_EQ(castkitLog().find("本地录制失败"), std::string::npos) << rig.diagnose();
    const std::vector<std::string> local = ProgramRig::localRecordings();
    ASSERT_EQ(local.size(), 1u) << rig.diagnose();
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(testsupport::probeMedia(local.front())));
    EXPECT_EQ(testsupport::runProgram({"ffmpeg", "-v", "error", "-xerror", "-i", local.front(), "-f", "null", "-"}), 0)
        << "the local recording does not decode to its end";

    // The chat window, opened once 40 lines have arrived while it was
    // hidden: it shows the newest of them, its scroll bar at the bottom.
    ASSERT_TRUE(waitUntil([] { return occurrences(applicationLog(), "ServerEvent::onDanMuChatMessage") >= 40; }, 60s))
        << rig.diagnose();
    desk.click(toolbarButton(toolbarArea, Chat));
    desk.restPointer();
    const unsigned long chat = desk.waitForWindow(kChatTitle, kLogWait);
    ASSERT_NE(chat, 0u) << rig.diagnose();
    const QRect chatArea = restingGeometry(desk, chat);
    EXPECT_TRUE(photograph(desk, chat, photos, QStringLiteral("chat.png")));
    const QImage track = desk.grab(kChatScrollTrack.translated(chatArea.topLeft()));
    int thumbBottom = -1;
    for (int y = 0; y < track.height(); ++y) {
        if (qGray(track.pixel(track.width() / 2, y)) < kThumbGrey)
            thumbBottom = y;
    }
    ASSERT_GE(thumbBottom, 0) << "the chat view holds no more than it shows";
    EXPECT_GE(thumbBottom, track.height() - kThumbFromBottom) << "the chat view does not show its newest line";

    // A right click on a viewer's line opens the ban menu, also while the
    // menu of another line is open; every time on the line clicked.
    const QRect linesArea = kChatLines.translated(chatArea.topLeft());
    desk.scrollUp(linesArea.center());  // the lines hold still while the anchor reads
    EXPECT_TRUE(desk.waitUntilStill(linesArea, 5s));
    const std::vector<QPoint> lines = viewerLines(desk.grab(linesArea));
    ASSERT_GE(lines.size(), 3u) << "fewer than three viewers' lines in sight";
    // A menu pops up at the pointer, below it or, near the screen's bottom,
    // above it.
    const unsigned long chatOnScreen = desk.windowAt(chatArea.topLeft() + QPoint(2, 2));
    const auto menuAt = [&](const QPoint& pointer) {
        for (const QPoint& beside : {pointer + QPoint(8, 8), pointer + QPoint(8, -8)}) {
            const unsigned long window = desk.windowAt(beside);
            if (window && window != chatOnScreen && desk.geometry(window).adjusted(-2, -2, 2, 2).contains(pointer))
                return window;
        }
        return 0ul;
    };
    for (size_t i = 0; i < 3; ++i) {
        const QPoint name = linesArea.topLeft() + lines[lines.size() - 1 - i];
        const size_t asked = occurrences(applicationLog(), "ServerCommu::reqBanStatus roomId = 777");
        desk.click(name, 3);
        EXPECT_TRUE(waitUntil([&] {
            return occurrences(applicationLog(), "ServerCommu::reqBanStatus roomId = 777") == asked + 1;
        })) << "no ban check for line " << i;
        EXPECT_TRUE(waitUntil([&] { return menuAt(name) != 0; })) << "no ban menu at line " << i;
        if (i == 0) {
            EXPECT_TRUE(photograph(desk, chat, photos, QStringLiteral("chat-ban-menu.png")));
        }
    }
    desk.press("Escape");

    // Stop from the main window: the live ends here and on the platform.
    const size_t beforeStop = applicationLog().size();
    desk.click(at(mainArea, kLiveButton));
    ASSERT_NE(waitForText(applicationLog, "LiveLogic::stopLive liveState = 5", beforeStop), std::string::npos)
        << rig.diagnose();
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(toolbar); })) << "the tool bar stays after the live";

    // The stream's first seconds, while only the desktop lay in the region:
    // none of the tool bar's dark ground.
    const testsupport::MediaProbe probe = testsupport::probeMedia(served);
    ASSERT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    const std::vector<QImage> frames = recordedFrames(served, probe, 0.5, 2.5, 4);
    ASSERT_FALSE(frames.empty());
    frames.front().save(photos + "/served-frame.png");
    int mostToolbarPixels = 0;
    for (const QImage& frame : frames)
        mostToolbarPixels = std::max(mostToolbarPixels, pixelsNear(frame, frame.rect(), kToolbarGround, 12));
    // The tool bar would cover more than 5 % of the picture; the openbox
    // frames' lines and the cursor's edges come near its colour in a few.
    EXPECT_LT(mostToolbarPixels, frames.front().width() * frames.front().height() / 100)
        << "the tool bar's ground in the stream";

    rig.quitThroughTheTray();
}

// A logout through the tray and a second login within one run of the
// sandbox; then the live road again, with another program's window that a
// third one half covers: the stream shows the window's own pixels, not the
// window over it. While live the preview, its layer manager, the picture
// settings and their file dialog are opened, photographed and closed. The
// live ends from the main window, the anchor quits through the tray, and
// the RTMP server's recording is as long as the live.
TEST(Program, LogsOutAndInAgainAndGoesLiveFromAHalfCoveredWindow)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    const QString photos = outputDir("window");

    // What the anchor streams: a moving picture, and a window of another
    // program over its right half.
    testsupport::X11PatternWindow pattern(rig.display(), {0, 0, 448, 252});
    ASSERT_TRUE(pattern.isOpen());
    ASSERT_TRUE(rig.place(pattern.windowId(), QPoint(800, 400)));
    const QRect patternArea = desk.geometry(pattern.windowId());
    const auto cover = plainWindow(rig.display(), "Cover", QSize(300, 340), kCoverColour);
    ASSERT_TRUE(cover->isOpen());
    ASSERT_TRUE(rig.place(cover->windowId(), QPoint(patternArea.center().x(), patternArea.top() - 24)));
    const QRect coverArea = desk.geometry(cover->windowId());
    ASSERT_TRUE(coverArea.contains(QRect(patternArea.center().x() + 1, patternArea.top(), patternArea.width() / 2 - 1,
                                         patternArea.height())))
        << "the cover lies at " << coverArea.x() << "," << coverArea.y() << " of " << coverArea.width() << "x"
        << coverArea.height();

    rig.startProgram(kQuietRoomIntervalMs);
    ASSERT_TRUE(rig.program().started());
    const programtest::LoginResult first = programtest::logIn(desk, kAccount, kPassword, photos);
    ASSERT_TRUE(first.failure.empty()) << first.failure << "\n" << rig.diagnose();
    ASSERT_NE(waitForText(applicationLog, "ServerEvent::S2C_AnchorInfoResp is_anchor = 1"), std::string::npos)
        << rig.diagnose();

    // 注销: the program starts itself again with its login window, and the
    // anchor logs in there.
    const size_t beforeLogout = applicationLog().size();
    ASSERT_TRUE(programtest::chooseFromTray(desk, 2)) << "no tray menu";
    ASSERT_NE(waitForText(applicationLog, "LoginLogic::on_logout_triggered bEnableQuit = 1", beforeLogout),
              std::string::npos)
        << rig.diagnose();
    ASSERT_TRUE(waitUntil([&] { return !desk.isViewable(first.mainWindow); }, kLogWait))
        << "the main window stays after the logout\n" << rig.diagnose();
    const size_t beforeLogin = applicationLog().size();
    const programtest::LoginResult login = programtest::logInAgain(desk, kAccount, kPassword, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure << "\n" << rig.diagnose();
    ASSERT_NE(waitForText(applicationLog, "ServerEvent::S2C_AnchorInfoResp is_anchor = 1", beforeLogin),
              std::string::npos)
        << rig.diagnose();
    EXPECT_FALSE(desk.isViewable(login.loginWindow)) << "the login window closes";
    const QRect mainArea = restingGeometry(desk, login.mainWindow);
    EXPECT_EQ(mainArea.size(), QSize(280, 675));
    EXPECT_TRUE(photograph(desk, login.mainWindow, photos, QStringLiteral("main.png")));

    // Start: the settings for the live open over the desktop, and look for
    // the windows of other programs.
    const size_t beforeSearch = castkitLog().size();
    const unsigned long settings = startLive(desk, mainArea);
    ASSERT_NE(settings, 0u) << rig.diagnose();
    const QRect settingsArea = restingGeometry(desk, settings);
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings.png")));

    // The anchor streams a window: the window choice lists the windows of
    // other programs, and a name typed in the list picks one. Then the title,
    // and the second game from the drop-down.
    desk.click(at(settingsArea, kWindowLiveChoice));
    ASSERT_NE(waitForText(castkitLog, "StartLiveSettingsWindow::searchThread end.", beforeSearch), std::string::npos)
        << rig.diagnose();
    desk.click(at(settingsArea, kFirstListedWindow));
    desk.type("pattern");  // the live window's title, "Pattern"
    desk.click(at(settingsArea, kTitleEdit));
    desk.type(kLiveTitle);
    desk.click(at(settingsArea, kGameChoice));
    const QPoint belowGameChoice = at(settingsArea, kGameChoice + QPoint(0, 40));
    ASSERT_TRUE(waitUntil([&] { return desk.windowAt(belowGameChoice) != desk.windowAt(at(settingsArea, kTitleEdit)); }))
        << "the game list does not drop down";
    const QRect withGames = settingsArea.adjusted(-8, -8, 8, 160);
    EXPECT_TRUE(desk.waitUntilStill(withGames, 5s));
    EXPECT_TRUE(desk.save(withGames, photos + "/settings-games.png"));
    desk.press("Down");
    desk.press("Return");
    ASSERT_TRUE(waitUntil([&] { return desk.windowAt(belowGameChoice) == desk.windowAt(at(settingsArea, kTitleEdit)); }))
        << "the game list stays open";
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings-filled.png")));
    desk.click(at(settingsArea, kOkButton));
    // The platform hears of the title and the game (the list's first is "others", 0).
    ASSERT_NE(waitForText(applicationLog,
                          std::string("ServerCommu::reqSetLiveInfo roomId = 777, title = ") + kLiveTitle + ", gameId = 1",
                          beforeLogin),
              std::string::npos)
        << rig.diagnose();
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(settings); })) << "the settings close once the platform took them";

    // The picked window is brought to the front and boxed, the tool bar
    // beside the box; then the anchor brings the other window back over it
    // with a click on the part of it below the picture.
    const unsigned long toolbar = desk.waitForWindowOfSize(kWindowToolbar, kLogWait);
    ASSERT_NE(toolbar, 0u) << "no tool bar\n" << rig.diagnose();
    const QRect toolbarArea = desk.geometry(toolbar);
    const QPoint coveredHalf(patternArea.right() - patternArea.width() / 4, patternArea.center().y());
    // What the screen shows there (the box's window spans it, but its
    // inside is cut out).
    const auto coverShows = [&] { return near(desk.grab(QRect(coveredHalf, QSize(1, 1))).pixel(0, 0), kCoverColour, 8); };
    desk.click(QPoint(coverArea.center().x(), coverArea.bottom() - 4));
    const bool covered = waitUntil(coverShows);
    const QRect screen(QPoint(0, 0), desk.screenSize());
    EXPECT_TRUE(desk.save(screen, photos + "/screen-picked.png"));
    ASSERT_TRUE(covered) << "the other window does not come over the picture";

    // Play on the tool bar: the platform's push address is used.
    desk.click(toolbarButton(toolbarArea, Play));
    const size_t live = waitForText(applicationLog, "LiveLogic::on_sigStartLive bSucc = 1, liveState = 4", beforeLogin);
    ASSERT_NE(live, std::string::npos) << rig.diagnose();
    EXPECT_TRUE(photograph(desk, login.mainWindow, photos, QStringLiteral("main-living.png")));
    // The chat window, from the tool bar; then the pointer rests off the
    // bar, so that no tip covers the box's band in the photographs.
    desk.click(toolbarButton(toolbarArea, Chat));
    desk.restPointer();
    const unsigned long chat = desk.waitForWindow(kChatTitle, kLogWait);
    EXPECT_NE(chat, 0u) << rig.diagnose();
    EXPECT_NE(waitForText(applicationLog, "ServerEvent::onDanMuChatMessage roomId = 777, uid = 5001", beforeLogin),
              std::string::npos)
        << rig.diagnose();
    // The preview and its layer manager (from the desktop layer's menu), the
    // picture settings and their file dialog: photographed, and closed.
    desk.click(at(mainArea, kPreviewButton));
    const unsigned long preview = desk.waitForWindow(kPreviewTitle, kLogWait);
    ASSERT_NE(preview, 0u) << rig.diagnose();
    const QRect previewArea = restingGeometry(desk, preview);
    EXPECT_TRUE(photograph(desk, preview, photos, QStringLiteral("preview.png")));
    desk.click(previewArea.center(), 3);
    unsigned long layerMenu = 0;
    ASSERT_TRUE(waitUntil([&] {
        layerMenu = desk.windowAt(previewArea.center() + QPoint(8, 8));
        return layerMenu && layerMenu != desk.windowAt(previewArea.topLeft() + QPoint(2, 2));
    })) << "no layer menu";
    EXPECT_TRUE(photograph(desk, preview, photos, QStringLiteral("preview-layer-menu.png")));
    const QRect layerMenuArea = desk.geometry(layerMenu);
    desk.click(QPoint(layerMenuArea.center().x(), layerMenuArea.bottom() - kLastMenuItemFromBottom));
    const unsigned long layerManager = desk.waitForWindow(kLayerManagerTitle, kLogWait);
    ASSERT_NE(layerManager, 0u) << rig.diagnose();
    const QRect layerManagerArea = restingGeometry(desk, layerManager);
    EXPECT_TRUE(photograph(desk, layerManager, photos, QStringLiteral("layer-manager.png")));
    desk.click(at(layerManagerArea, closeBox(layerManagerArea)));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(layerManager); })) << "the layer manager stays open";
    desk.click(at(previewArea, closeBox(previewArea)));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(preview); })) << "the preview stays open";

    desk.click(at(mainArea, kPictureButton));
    const unsigned long pictureSettings = desk.waitForWindow(kPictureSettingsTitle, kLogWait);
    ASSERT_NE(pictureSettings, 0u) << rig.diagnose();
    const QRect pictureSettingsArea = restingGeometry(desk, pictureSettings);
    EXPECT_TRUE(photograph(desk, pictureSettings, photos, QStringLiteral("picture-settings.png")));
    desk.click(at(pictureSettingsArea, kPictureSelectButton));
    const unsigned long pictureDialog = desk.waitForWindow(kPictureDialogTitle, kLogWait);
    ASSERT_NE(pictureDialog, 0u) << rig.diagnose();
    EXPECT_TRUE(photograph(desk, pictureDialog, photos, QStringLiteral("picture-dialog.png")));
    desk.press("Escape");
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(pictureDialog); })) << "the file dialog stays open";
    desk.click(at(pictureSettingsArea, kPictureCancelButton));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(pictureSettings); })) << "the picture settings stay open";
    // Adding a picture shows the preview again, where the picture would go.
    if (const unsigned long previewAgain = desk.findWindow(kPreviewTitle)) {
        desk.click(at(desk.geometry(previewAgain), closeBox(desk.geometry(previewAgain))));
        EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(previewAgain); })) << "the preview stays open";
    }

    // Ten seconds of the live reach the RTMP server.
    const std::string served = waitForServerRecording(rig, 0, 10.0);
    ASSERT_FALSE(served.empty()) << rig.diagnose();
    if (chat) {
        EXPECT_TRUE(photograph(desk, chat, photos, QStringLiteral("chat.png")));
    }
    EXPECT_TRUE(desk.save(screen, photos + "/screen-living.png"));
    EXPECT_TRUE(coverShows()) << "the other window no longer covers the picture";

    // Stop from the main window: the live ends here and on the platform.
    const size_t beforeStop = applicationLog().size();
    desk.click(at(mainArea, kLiveButton));
    const size_t stop = waitForText(applicationLog, "LiveLogic::stopLive liveState = 5", beforeStop);
    ASSERT_NE(stop, std::string::npos) << rig.diagnose();
    EXPECT_NE(waitForText(applicationLog, "ServerEvent::S2C_StopLiveResp error_code = ", stop), std::string::npos)
        << rig.diagnose();
    const std::string log = applicationLog();
    const double liveSeconds = lineTime(log, stop) - lineTime(log, live);
    // The chat window goes with the live (hidden, for the next one), and so
    // do the box and the tool bar.
    EXPECT_TRUE(waitUntil([&] { return !chat || !desk.isViewable(chat); }));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(toolbar); })) << "the tool bar stays after the live";

    rig.quitThroughTheTray();

    // What the RTMP server recorded: H.264 and AAC, as long as the live, and
    // at its end the picked window's own picture in the half the other
    // window covers: its green and white quadrants, none of the cover.
    const std::vector<std::string> files = rig.serverRecordings();
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files.front());
    ASSERT_TRUE(testsupport::decodesFromAKeyFrame(probe));
    ASSERT_GT(liveSeconds, 0);
    EXPECT_NEAR(probe.durationSeconds, liveSeconds, liveSeconds * 0.05)
        << "recorded " << probe.durationSeconds << " s of a " << liveSeconds << " s live";
    const std::vector<QImage> frames = recordedFrames(files.front(), probe, probe.durationSeconds - 1.5, 1.0, 2);
    ASSERT_FALSE(frames.empty());
    frames.back().save(photos + "/served-frame.png");
    for (size_t i = 0; i < frames.size(); ++i) {
        const QImage& frame = frames[i];
        // Points of the window's right half, away from its moving box.
        const auto inWindow = [&](double x, double y) { return QPoint(int(x * frame.width()), int(y * frame.height())); };
        EXPECT_TRUE(near(frame.pixel(inWindow(0.75, 0.2)), testsupport::X11PatternWindow::kQuadrant[1], 40))
            << "frame " << i << ": not the window's top right quadrant";
        EXPECT_TRUE(near(frame.pixel(inWindow(0.75, 0.8)), testsupport::X11PatternWindow::kQuadrant[3], 40))
            << "frame " << i << ": not the window's bottom right quadrant";
        EXPECT_EQ(pixelsNear(frame, frame.rect(), kCoverColour, 40), 0)
            << "frame " << i << ": the covering window is in the stream";
    }
}
