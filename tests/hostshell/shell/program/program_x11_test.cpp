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

#include "programrig.h"

using namespace std::chrono_literals;
using namespace programtest;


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

    const LoginResult login = rig.startAndLogIn(kBusyRoomIntervalMs, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure;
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
    EXPECT_TRUE(pressPlay(desk, toolbar, photos));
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

    const LoginResult first = rig.startAndLogIn(kQuietRoomIntervalMs, photos);
    ASSERT_TRUE(first.failure.empty()) << first.failure;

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
    EXPECT_TRUE(pressPlay(desk, toolbar, photos));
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
    ASSERT_NO_FATAL_FAILURE(
        visitLayerManager(rig, preview, previewArea, photos, QStringLiteral("preview-layer-menu.png")));
    desk.click(at(previewArea, closeBox(previewArea)));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(preview); })) << "the preview stays open";

    desk.click(at(mainArea, kPictureButton));
    const unsigned long pictureSettings = desk.waitForWindow(kPictureSettingsTitle, kLogWait);
    ASSERT_NE(pictureSettings, 0u) << rig.diagnose();
    const QRect pictureSettingsArea = restingGeometry(desk, pictureSettings);
    EXPECT_TRUE(photograph(desk, pictureSettings, photos, QStringLiteral("picture-settings.png")));
    ASSERT_TRUE(visitDialog(desk, pictureSettingsArea, kPictureSelectButton, kPictureDialogTitle, photos,
                            QStringLiteral("picture-dialog.png")))
        << rig.diagnose();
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
