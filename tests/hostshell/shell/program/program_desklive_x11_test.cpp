// The whole program as a person uses it (see programrig.h), for the
// desktop-live windows: the start-live settings, the region box, its band
// and tool bar over another program's window with a window manager's
// frame, the status windows beside the program's own chat window, and the
// tip that tells why a live ended. The test presses, drags and types
// through XTEST and photographs every window it meets.
//
// Three runs of the program, each with a user of its own:
// - a live of a narrow window of another program (300 pixels wide, with
//   openbox's title bar): the band and the tool bar above the title bar,
//   which still moves the window; the band's texts apart; a local
//   recording; the window closed by its close box ends the live, and the
//   anchor is told, with where the recording went;
// - a live of a region, whose settings say that the title is missing until
//   one is typed, with the chat window put where the recording indicator
//   and then a tip would go: they keep off it;
// - two lives of a region, the resolution changed between them in the
//   video settings: the RTMP server's recordings hold the header of their
//   own frames.

#include "programrig.h"

#include <QPoint>
#include <QRect>

#include <algorithm>

using namespace std::chrono_literals;
using namespace programtest;

namespace {

// Another program's window: xev (x11-utils) shows one of the size asked,
// closes on the window manager's close box and tells nothing but its
// window's changes.
constexpr const char* kWindowProgram = "/usr/bin/xev";
const QString kGameTitle = QStringLiteral("Game");
// The start-live settings' 取消, left of 确定 (window coordinates, from the layout).
const QPoint kCancelButton(126, 452);
constexpr QSize kButton(125, 32);
// The recording indicator, from its layout.
constexpr QSize kRecordingIndicator(125, 22);
// The band's texts: the title and the viewers and CPU load near white, the
// live time and the upload rate dark brown.
constexpr QRgb kBandLight = 0xF2F9FF;
constexpr QRgb kBandDark = 0x9B4203;
// The settings' error line.
constexpr QRgb kErrorRed = 0xFF0000;
// A window's close box in openbox's title bar, from the frame's top right.
constexpr int kCloseBoxFromRight = 10;

QRect around(const QRect& area, int margin)
{
    return area.adjusted(-margin, -margin, margin, margin);
}

// A drag in many small steps, as a hand moves: a window manager that takes
// the move over follows each of them.
void dragInSteps(X11Desk& desk, const QPoint& from, const QPoint& to)
{
    std::vector<QPoint> steps;
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i)
        steps.push_back(from + (to - from) * i / kSteps);
    steps.push_back(to);
    desk.drag(from, steps);
}

// The anchor drags `window` by its title bar until its top left lies at
// `topLeft` (a window manager that takes a move over may leave it short of
// the pointer: the anchor drags again); where it rests.
QRect dragWindowTo(X11Desk& desk, unsigned long window, const QPoint& topLeft)
{
    QRect area = restingGeometry(desk, window);
    for (int tries = 0; tries < 4 && (area.topLeft() - topLeft).manhattanLength() > 4; ++tries) {
        const QPoint grip = area.topLeft() + QPoint(80, 12);
        dragInSteps(desk, grip, grip + (topLeft - area.topLeft()));
        desk.restPointer();
        area = restingGeometry(desk, window);
    }
    return area;
}

// The points of `points` where the screen shows something over `window`.
std::vector<QPoint> coveredOf(const X11Desk& desk, unsigned long window, const std::vector<QPoint>& points)
{
    std::vector<QPoint> covered;
    for (const QPoint& point : points) {
        if (desk.windowAt(point) != window)
            covered.push_back(point);
    }
    return covered;
}

// The points of a themed window's title bar and close box that a person
// presses: along its title row, and the box.
std::vector<QPoint> titleBarOf(const QRect& window)
{
    std::vector<QPoint> points;
    for (int x = window.left() + 4; x < window.right() - 4; x += 8)
        points.push_back(QPoint(x, window.top() + 12));
    points.push_back(at(window, closeBox(window)));
    return points;
}

// The program's logs, kept beside the photographs when the walk ends,
// however it ends.
class KeptLogs {
public:
    explicit KeptLogs(const QString& folder) : m_folder(folder.toStdString()) {}
    ~KeptLogs()
    {
        testsupport::writeFile(m_folder + "/velvaneapp.log", applicationLog());
        testsupport::writeFile(m_folder + "/velvaneapp-castkit.log", castkitLog());
    }
    KeptLogs(const KeptLogs&) = delete;
    KeptLogs& operator=(const KeptLogs&) = delete;

private:
    std::string m_folder;
};

// A region in the screen's middle, on the side away from the main window.
QRect regionBesideTheMainWindow(const QRect& screen, const QRect& mainArea)
{
    return QRect(QPoint(mainArea.center().x() < screen.center().x() ? 560 : 120, 230), QSize(400, 225));
}

// A live of `region` with that title, from the main window: the
// start-live settings, the region picked by a drag, play on the tool bar
// until the application says it is live. The tool bar, or 0.
unsigned long liveOfARegion(ProgramRig& rig, const QRect& mainArea, const QRect& region, const char* title,
                            const QString& photos)
{
    X11Desk& desk = rig.desk();
    const size_t appFrom = applicationLog().size();
    const unsigned long settings = startLive(desk, mainArea);
    EXPECT_NE(settings, 0u) << rig.diagnose();
    if (!settings)
        return 0;
    const QRect settingsArea = restingGeometry(desk, settings);
    desk.click(at(settingsArea, kTitleEdit));
    desk.type(title);
    desk.click(at(settingsArea, kOkButton));
    EXPECT_NE(desk.waitForWindow(kPickerTitle, kLogWait), 0u) << rig.diagnose();
    dragInSteps(desk, region.topLeft(), region.bottomRight());
    return playOnTheToolBar(rig, photos, appFrom);
}

// Stops the live at the tool bar's play button and its question, until the
// tool bar has gone.
void stopAtTheToolbar(ProgramRig& rig, unsigned long toolbar, const QString& photos, const QString& questionPhoto)
{
    X11Desk& desk = rig.desk();
    const size_t beforeStop = applicationLog().size();
    desk.click(toolbarButton(restingGeometry(desk, toolbar), Play));
    EXPECT_TRUE(programtest::confirm(desk, photos, questionPhoto)) << rig.diagnose();
    EXPECT_NE(waitForText(applicationLog, "LiveLogic::on_sigRequestStopLive", beforeStop), std::string::npos)
        << rig.diagnose();
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(toolbar); })) << "the tool bar stays after the live";
}

std::string describe(const std::vector<QPoint>& points)
{
    std::string text;
    for (const QPoint& point : points)
        text += " " + std::to_string(point.x()) + "," + std::to_string(point.y());
    return text;
}

} // namespace

// A live of another program's window, 300 pixels wide, under openbox: the
// settings' 取消 reads as a button that works; the band and the tool bar
// lie above the window's title bar, so the anchor moves the window by it
// (and the box follows); on the narrow band the viewers and CPU load, the
// upload rate and the live time are drawn apart. With a local recording
// on, the anchor closes the window by its close box: the live ends, and the
// program's tip says so and where the recording went; the recording is whole.
TEST(ProgramDesktopLive, FollowsANarrowWindowClearOfItsFrameAndTellsWhenItCloses)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    const QString photos = outputDir("window");
    const KeptLogs logs(photos);
    const QRect screen(QPoint(0, 0), desk.screenSize());

    testsupport::TempDir gameWork;
    testsupport::ChildProcess game({kWindowProgram, "-display", rig.display(), "-geometry", "300x200", "-name",
                                    kGameTitle.toStdString(), "-event", "structure"},
                                   gameWork.path());
    ASSERT_TRUE(game.started());
    const unsigned long gameWindow = desk.waitForWindow(kGameTitle, 10s);
    ASSERT_NE(gameWindow, 0u) << "no window of " << kWindowProgram;
    ASSERT_TRUE(rig.place(gameWindow, QPoint(600, 330)));

    const LoginResult login = rig.startAndLogIn(kQuietRoomIntervalMs, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure;
    const QRect mainArea = restingGeometry(desk, login.mainWindow);
    EXPECT_TRUE(photograph(desk, login.mainWindow, photos, QStringLiteral("main.png")));

    // The settings: 取消 in light text like 确定, not in a disabled
    // button's grey.
    const size_t beforeSearch = castkitLog().size();
    const unsigned long settings = startLive(desk, mainArea);
    ASSERT_NE(settings, 0u) << rig.diagnose();
    const QRect settingsArea = restingGeometry(desk, settings);
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings.png")));
    const QImage cancel = desk.grab(QRect(at(settingsArea, kCancelButton) - QPoint(kButton.width() / 2, 14), kButton));
    cancel.save(photos + "/settings-cancel.png");
    int lightText = 0;
    for (int y = 0; y < cancel.height(); ++y) {
        for (int x = 0; x < cancel.width(); ++x)
            lightText += qGray(cancel.pixel(x, y)) >= 210 ? 1 : 0;
    }
    EXPECT_GT(lightText, 25) << "取消 is drawn like a disabled button";

    // The window live: the game from the list, a title, OK.
    desk.click(at(settingsArea, kWindowLiveChoice));
    ASSERT_NE(waitForText(castkitLog, "StartLiveSettingsWindow::searchThread end.", beforeSearch), std::string::npos)
        << rig.diagnose();
    desk.click(at(settingsArea, kFirstListedWindow));
    desk.type("game");
    desk.click(at(settingsArea, kTitleEdit));
    desk.type("A narrow game");
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings-filled.png")));
    desk.click(at(settingsArea, kOkButton));
    const unsigned long toolbar = desk.waitForWindowOfSize(kWindowToolbar, kLogWait);
    ASSERT_NE(toolbar, 0u) << "no tool bar\n" << rig.diagnose();
    desk.restPointer();

    // The band and the tool bar above the title bar; nothing of the box on
    // the title bar but the border's rows at its foot.
    QRect client = desk.geometry(gameWindow);
    QRect frame = desk.frameGeometry(gameWindow);
    ASSERT_LT(frame.top(), client.top()) << "the window has no title bar";
    const QRect aroundTheWindow = around(frame, 90).intersected(screen);
    EXPECT_TRUE(waitUntil([&] { return desk.geometry(toolbar).bottom() < frame.top(); }, 5s))
        << "the tool bar lies at " << desk.geometry(toolbar).y() << ", the title bar at " << frame.y();
    EXPECT_TRUE(desk.waitUntilStill(aroundTheWindow, 5s));
    const QImage boxed = desk.grab(screen);
    boxed.save(photos + "/window-boxed.png");
    const QRect titleBar(frame.left() + 1, frame.top(), frame.width() - 2, client.top() - kBoxBorder - frame.top());
    EXPECT_EQ(pixelsNear(boxed, titleBar, kBoxOrange, 24), 0) << "the box's band lies over the title bar";
    int bandRows = 0;
    for (int y = frame.top() - kBoxBand; y < frame.top(); ++y)
        bandRows += pixelsNear(boxed, QRect(client.left(), y, client.width(), 1), kBoxOrange, 24) > client.width() / 2;
    EXPECT_EQ(bandRows, kBoxBand) << "no band just above the title bar";
    EXPECT_FALSE(desk.geometry(toolbar).intersects(frame)) << "the tool bar lies over the window's frame";

    // The anchor moves the window by its title bar: it moves, and the box
    // with it.
    const QPoint grip(frame.left() + 70, frame.top() + (client.top() - frame.top()) / 2);
    const QPoint moveBy(-160, 90);
    dragInSteps(desk, grip, grip + moveBy);
    desk.restPointer();
    EXPECT_TRUE(waitUntil([&] { return desk.frameGeometry(gameWindow).topLeft() != frame.topLeft(); }, 5s))
        << "the title bar does not move the window";
    client = restingGeometry(desk, gameWindow);
    frame = desk.frameGeometry(gameWindow);
    EXPECT_TRUE(waitUntil([&] {
        const QImage now = desk.grab(QRect(client.left() - kBoxBorder, client.center().y(), 1, 1));
        return near(now.pixel(0, 0), kBoxOrange, 24);
    })) << "the box does not follow the moved window";
    const unsigned long bar = toolbar;
    EXPECT_TRUE(waitUntil([&] { return desk.geometry(bar).bottom() < frame.top(); }, 5s));

    // Live: on the 310-pixel band the light texts (viewers, CPU load) end
    // before the dark ones (upload rate, live time) begin.
    EXPECT_TRUE(pressPlay(desk, toolbar, photos));
    const QRect toolbarArea = restingGeometry(desk, toolbar);
    ASSERT_NE(waitForText(applicationLog, "LiveLogic::on_sigStartLive bSucc = 1, liveState = 4"), std::string::npos)
        << rig.diagnose();
    desk.restPointer();
    ASSERT_FALSE(waitForServerRecording(rig, 0, 3.0).empty()) << rig.diagnose();
    // The band: the orange rows first met going up from the border's top.
    const QImage live = desk.grab(screen);
    const auto orangeRow = [&](int y) {
        return pixelsNear(live, QRect(client.left(), y, client.width(), 1), kBoxOrange, 24) > client.width() / 2;
    };
    int bandBottom = client.top() - kBoxBorder - 1;
    while (bandBottom >= 0 && !orangeRow(bandBottom))
        --bandBottom;
    int bandTop = bandBottom;
    while (bandTop > 0 && orangeRow(bandTop - 1))
        --bandTop;
    ASSERT_GE(bandTop, 0) << "no band above the window";
    const QRect band(client.left() - kBoxBorder, bandTop, client.width() + 2 * kBoxBorder, kBoxBand);
    const QImage bandShot = live.copy(band);
    bandShot.save(photos + "/band-narrow.png");
    int lastLight = -1;
    int firstDark = bandShot.width();
    for (int y = 0; y < bandShot.height(); ++y) {
        for (int x = 0; x < bandShot.width(); ++x) {
            const QRgb pixel = bandShot.pixel(x, y);
            if (qGray(pixel) >= 215 && near(pixel, kBandLight, 40))
                lastLight = std::max(lastLight, x);
            if (near(pixel, kBandDark, 40))
                firstDark = std::min(firstDark, x);
        }
    }
    EXPECT_GE(lastLight, 0) << "no viewers and CPU load on the band";
    EXPECT_LT(firstDark, bandShot.width()) << "no live time on the band";
    EXPECT_LT(lastLight, firstDark) << "the band's texts are drawn over each other";

    // A local recording, then the window closed by its close box.
    size_t facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    desk.restPointer();
    ASSERT_NE(waitForText(castkitLog, "本地录制已开始", facadeFrom), std::string::npos) << rig.diagnose();
    EXPECT_TRUE(desk.save(aroundTheWindow, photos + "/window-recording.png"));
    facadeFrom = castkitLog().size();
    const size_t appFrom = applicationLog().size();
    desk.click(QPoint(frame.right() - kCloseBoxFromRight, frame.top() + (client.top() - frame.top()) / 2));
    desk.restPointer();
    EXPECT_TRUE(game.wait(10s)) << "the close box does not close the window";
    EXPECT_NE(waitForText(castkitLog, "DEngineMgr::stopDesktopLive bNotifyServer = 1", facadeFrom), std::string::npos)
        << rig.diagnose();
    EXPECT_NE(waitForText(castkitLog, "DEngineMgr::_stopLive", facadeFrom), std::string::npos) << rig.diagnose();
    EXPECT_NE(waitForText(applicationLog, "LiveLogic::on_sigRequestStopLive", appFrom), std::string::npos)
        << rig.diagnose();
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(toolbar); })) << "the tool bar stays after the live";

    // The anchor is told, in the program's tip: the window was closed, the
    // live has ended, and the recording is in the recordings' folder.
    const unsigned long told = desk.waitForWindow(kTipTitle, 10s);
    EXPECT_NE(told, 0u) << "the live ended without a word\n" << rig.diagnose();
    const std::string folder = std::string(std::getenv("HOME")) + "/Documents/KX Files/Video Record";
    EXPECT_NE(waitForText(castkitLog, "(the recording's folder: " + folder + ")", facadeFrom, 5s), std::string::npos)
        << rig.diagnose();
    if (told) {
        EXPECT_TRUE(closeTip(desk, told, photos, QStringLiteral("window-closed-tip.png")))
            << "the tip stays after its 确定";
    }
    // The recording is whole.
    const std::vector<std::string> local = ProgramRig::localRecordings();
    ASSERT_EQ(local.size(), 1u) << rig.diagnose();
    EXPECT_TRUE(testsupport::decodesFromAKeyFrame(testsupport::probeMedia(local.front())));
    EXPECT_TRUE(photograph(desk, login.mainWindow, photos, QStringLiteral("main-after.png")));

    rig.quitThroughTheTray();
}

// A live of a region; the anchor opens the chat window and drags it by
// its title bar to where the recording indicator goes, below the box, then
// starts a local recording: the indicator and the tip that the recording
// started keep off the chat window's title bar and close box. Then the chat
// window goes up beside the tool bar, where the tips go, and the recording
// is stopped: the tip that it was saved keeps off it too.
TEST(ProgramDesktopLive, KeepsTheStatusWindowsOffTheChatWindow)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    const QString photos = outputDir("region");
    const KeptLogs logs(photos);
    const QRect screen(QPoint(0, 0), desk.screenSize());

    const LoginResult login = rig.startAndLogIn(kQuietRoomIntervalMs, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure;
    const QRect mainArea = restingGeometry(desk, login.mainWindow);

    const unsigned long settings = startLive(desk, mainArea);
    ASSERT_NE(settings, 0u) << rig.diagnose();
    const QRect settingsArea = restingGeometry(desk, settings);
    // OK without a title: the error in red, until a title is typed.
    const auto errorRed = [&] {
        desk.waitUntilStill(settingsArea, 2s);
        return pixelsNear(desk.grab(settingsArea), QRect(QPoint(0, 0), settingsArea.size()), kErrorRed, 40);
    };
    desk.click(at(settingsArea, kOkButton));
    EXPECT_TRUE(waitUntil([&] { return errorRed() > 20; })) << "no word that the title is missing";
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings-no-title.png")));
    desk.click(at(settingsArea, kTitleEdit));
    desk.type("Beside the chat");
    EXPECT_TRUE(waitUntil([&] { return errorRed() == 0; })) << "the error stays while the title is typed";
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings-titled.png")));
    desk.click(at(settingsArea, kOkButton));
    ASSERT_NE(desk.waitForWindow(kPickerTitle, kLogWait), 0u) << rig.diagnose();
    const QRect region = regionBesideTheMainWindow(screen, mainArea);
    dragInSteps(desk, region.topLeft(), region.bottomRight());
    const unsigned long toolbar = playOnTheToolBar(rig, photos);
    ASSERT_NE(toolbar, 0u);
    const QRect toolbarArea = restingGeometry(desk, toolbar);

    // The chat window, dragged by its title bar to just below the box,
    // where the recording indicator goes.
    desk.click(toolbarButton(toolbarArea, Chat));
    desk.restPointer();
    const unsigned long chat = desk.waitForWindow(kChatTitle, kLogWait);
    ASSERT_NE(chat, 0u) << rig.diagnose();
    QRect chatArea = restingGeometry(desk, chat);
    EXPECT_TRUE(photograph(desk, chat, photos, QStringLiteral("chat.png")));
    const QRect indicatorsPlace(QPoint(region.left() - kBoxBorder, region.bottom() + 1 + kBoxBorder + 4),
                                kRecordingIndicator);
    chatArea = dragWindowTo(desk, chat, indicatorsPlace.topLeft() + QPoint(30, 6));
    ASSERT_TRUE(QRect(chatArea.topLeft(), QSize(chatArea.width(), 30)).intersects(indicatorsPlace))
        << "the chat window's title bar does not lie where the indicator goes: it lies at " << chatArea.x() << ","
        << chatArea.y();
    const unsigned long chatOnScreen = desk.windowAt(chatArea.center());

    // The recording: its indicator and its tip off the chat window's title
    // bar and close box.
    size_t facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    desk.restPointer();
    ASSERT_NE(waitForText(castkitLog, "本地录制已开始", facadeFrom), std::string::npos) << rig.diagnose();
    const unsigned long indicator = desk.waitForWindowOfSize(kRecordingIndicator, kLogWait);
    EXPECT_NE(indicator, 0u) << "no recording indicator";
    const QRect aroundTheRegion = around(region, 120).united(chatArea).intersected(screen);
    EXPECT_TRUE(desk.waitUntilStill(aroundTheRegion, 2s));
    EXPECT_TRUE(desk.save(aroundTheRegion, photos + "/recording-beside-chat.png"));
    EXPECT_TRUE(desk.save(screen, photos + "/recording-beside-chat-screen.png"));
    if (indicator) {
        EXPECT_FALSE(desk.geometry(indicator).intersects(chatArea))
            << "the recording indicator lies on the chat window at " << desk.geometry(indicator).x() << ","
            << desk.geometry(indicator).y();
        EXPECT_FALSE(desk.geometry(indicator).intersects(region)) << "the recording indicator lies on the region";
    }
    const std::vector<QPoint> coveredWhileStarting = coveredOf(desk, chatOnScreen, titleBarOf(chatArea));
    EXPECT_TRUE(coveredWhileStarting.empty())
        << "the chat window's title bar is covered at" << describe(coveredWhileStarting);

    // The chat window up beside the tool bar, where the tips go (its title
    // bar above the box's band); the indicator keeps off it there too.
    const QPoint tipsPlace(toolbarArea.right() + 1 + 5, toolbarArea.bottom() - 49);
    chatArea = dragWindowTo(desk, chat, tipsPlace + QPoint(10, 8));
    ASSERT_LT(chatArea.top() + 30, toolbarArea.bottom()) << "the chat window's title bar is not beside the tool bar";
    EXPECT_TRUE(desk.waitUntilStill(around(region, 120).united(chatArea).intersected(screen), 2s));
    if (indicator) {
        EXPECT_FALSE(desk.geometry(indicator).intersects(chatArea))
            << "the recording indicator lies on the chat window";
    }

    // Stopped: the tip that the recording was saved keeps off the chat
    // window's title bar and close box.
    facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    EXPECT_TRUE(programtest::confirm(desk, photos, QStringLiteral("stop-recording-question.png"))) << rig.diagnose();
    desk.restPointer();
    ASSERT_NE(waitForText(castkitLog, "本地录制已保存", facadeFrom), std::string::npos) << rig.diagnose();
    const QRect aroundTheChat = around(region, 120).united(chatArea).intersected(screen);
    EXPECT_TRUE(desk.waitUntilStill(aroundTheChat, 2s));
    EXPECT_TRUE(desk.save(aroundTheChat, photos + "/recording-saved-beside-chat.png"));
    EXPECT_TRUE(desk.save(screen, photos + "/recording-saved-beside-chat-screen.png"));
    const std::vector<QPoint> coveredWhenSaved = coveredOf(desk, chatOnScreen, titleBarOf(chatArea));
    EXPECT_TRUE(coveredWhenSaved.empty()) << "the chat window's title bar is covered at" << describe(coveredWhenSaved);
    EXPECT_TRUE(photograph(desk, chat, photos, QStringLiteral("chat-beside-the-bar.png")));

    // Stop from the tool bar (the chat window lies over the main window's
    // button now), and quit through the tray.
    stopAtTheToolbar(rig, toolbar, photos, QStringLiteral("stop-live-question.png"));
    rig.quitThroughTheTray();
}

// The anchor changes the resolution between two lives (设置 → 视频设置,
// 1920*1080, 确定): the next live goes out at the new size. The RTMP
// server's recording of each live names its frames' size in its stream
// header and decodes without an error: one that carried the last live's
// header reads as the old size and breaks in every picture.
TEST(ProgramDesktopLive, ALiveAfterAChangeOfResolutionGoesOutWithItsOwnHeader)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    const QString photos = outputDir("resolution");
    const KeptLogs logs(photos);
    const QRect screen(QPoint(0, 0), desk.screenSize());

    const LoginResult login = rig.startAndLogIn(kQuietRoomIntervalMs, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure;
    const QRect mainArea = restingGeometry(desk, login.mainWindow);
    const QRect region = regionBesideTheMainWindow(screen, mainArea);

    // A live at the first resolution the program offers, 1280*720.
    unsigned long toolbar = liveOfARegion(rig, mainArea, region, "At 720", photos);
    ASSERT_NE(toolbar, 0u);
    desk.restPointer();
    ASSERT_FALSE(waitForServerRecording(rig, 0, 3.0).empty()) << rig.diagnose();
    stopAtTheToolbar(rig, toolbar, photos, QStringLiteral("stop-first-live.png"));

    // The video settings: 1920*1080, 确定.
    desk.click(at(mainArea, kSettingButton));
    const unsigned long videoSettings = desk.waitForWindow(kVideoSettingsTitle, kLogWait);
    ASSERT_NE(videoSettings, 0u) << rig.diagnose();
    const QRect videoSettingsArea = restingGeometry(desk, videoSettings);
    desk.click(at(videoSettingsArea, kResolution1080p));
    desk.restPointer();
    EXPECT_TRUE(photograph(desk, videoSettings, photos, QStringLiteral("video-settings-1080p.png")));
    desk.click(at(videoSettingsArea, kVideoSettingsOk));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(videoSettings); })) << "the video settings stay open";
    EXPECT_TRUE(waitUntil([] {
        return testsupport::readFile(dataFolder() + "/configure/config.ini").find("videoRatio=3") != std::string::npos;
    })) << "the settings keep another resolution";

    // The next live, at the new size.
    toolbar = liveOfARegion(rig, mainArea, region, "At 1080", photos);
    ASSERT_NE(toolbar, 0u);
    desk.restPointer();
    ASSERT_FALSE(waitForServerRecording(rig, 1, 3.0).empty()) << rig.diagnose();
    stopAtTheToolbar(rig, toolbar, photos, QStringLiteral("stop-second-live.png"));
    rig.quitThroughTheTray();

    // The sandbox's server closed its recordings as it ended.
    const std::vector<std::string> recordings = rig.serverRecordings();
    ASSERT_EQ(recordings.size(), 2u) << rig.diagnose();
    const QSize sizes[] = {QSize(1280, 720), QSize(1920, 1080)};
    for (size_t i = 0; i < recordings.size(); ++i) {
        SCOPED_TRACE(recordings[i]);
        const testsupport::MediaProbe probe = testsupport::probeMedia(recordings[i]);
        EXPECT_EQ(probe.width, sizes[i].width());
        EXPECT_EQ(probe.height, sizes[i].height());
        EXPECT_GT(probe.videoPackets, 30);
        EXPECT_EQ(testsupport::decodeErrors(recordings[i]).substr(0, 400), "");
    }
}
