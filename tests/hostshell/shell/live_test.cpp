// A live from the application's side, end to end: the live logic and the
// facade bridge against the fake platform and the real facade over fake
// engines, as the main window and the desktop tool bar drive them.
#include "shellfixture.h"

#include "castkitproxy.h"
#include "livelogic.h"
#include "loginlogic.h"
#include "sdk.h"

#include "datacenter.h"
#include "servercommu.h"

#include "fakeengines.h"
#include "fakepushlink.h"
#include "fakescreengrab.h"

#include "qtwait.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <thread>
#include <vector>

using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;

namespace {

const QString kLiveSetting = QStringLiteral("LivePcApiController/liveSetting");
const QString kVerifyKeyword = QStringLiteral("KeywordPcApiController/verifyKeyword");
const QString kUpdateRoomInfo = QStringLiteral("LivePcApiController/updateRoomInfo");
const std::string kPushed = "pushlink.connect rtmp://127.0.0.1/live k1";

QJsonObject failing(int code, int times = 1)
{
    return QJsonObject{{"code", code}, {"times", times}};
}

class LiveTest : public ShellFixture {
protected:
    // Logged in, the game list in, the facade's settings window open.
    void prepare(Sdk& sdk)
    {
        logIn(sdk);
        ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->gameList().size() == 4; }, kWaitMs));
        sdk.liveLogic()->prepareLive();
        ASSERT_NE(desktop(), nullptr);
    }

    // prepare(), the title accepted and desktop capture running.
    void startCapture(Sdk& sdk)
    {
        prepare(sdk);
        desktop()->sigRequestSetLiveInfo.emit(QStringLiteral("Evening chess"), 2u);
        ASSERT_TRUE(waitForJournal("screengrab.onSetLiveInfoResult 0"));
        desktop()->sigDesktopCaptureStarted.emit();
        ASSERT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveCaptureRunning);
    }

    void goLive(Sdk& sdk)
    {
        startCapture(sdk);
        desktop()->sigRequestStartLive.emit();
        ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->liveState() == DataCenter::kLiving; }, kWaitMs));
        ASSERT_TRUE(waitForJournal(kPushed));
    }
};

} // namespace

TEST_F(LiveTest, GoesLiveRefusesToQuitAndStopsWithThePlatformTold)
{
    const int exitCode = run([&](Sdk& sdk) {
        DataCenter* dataCenter = sdk.dataCenter();
        prepare(sdk);
        KxVelvane::LiveSettings settings;
        sdk.castkitProxy()->getConfig(settings);
        // The settings window gets the anchor, the frame rate and the games.
        EXPECT_EQ(journalOf({"ui.createChatWindow", "screengrab.startCapture"}),
                  (std::vector<std::string>{"ui.createChatWindow",
                                            "screengrab.startCapture 1001 " + std::to_string(settings.videoFps) + " 4"}));
        EXPECT_EQ(dataCenter->liveState(), DataCenter::kLiveSetupOpen);

        // Title and game confirmed: checked, then set on the room.
        desktop()->sigRequestSetLiveInfo.emit(QStringLiteral("Evening chess"), 2u);
        ASSERT_TRUE(waitForJournal("screengrab.onSetLiveInfoResult 0"));
        EXPECT_EQ(fieldOf(kVerifyKeyword, "keyword"), QJsonArray{"Evening chess"});
        ASSERT_EQ(requestsOf(kUpdateRoomInfo).size(), 1);
        EXPECT_EQ(requestsOf(kUpdateRoomInfo)[0].toObject().value("data").toObject(),
                  (QJsonObject{{"roomId", 777}, {"title", "Evening chess"}, {"gameId", 2}}));
        EXPECT_EQ(dataCenter->liveInfo().title, QStringLiteral("Evening chess"));

        desktop()->sigDesktopCaptureStarted.emit();
        EXPECT_EQ(dataCenter->liveState(), DataCenter::kLiveCaptureRunning);

        // The tool bar's start: a stale live stopped, then the start, then
        // the push address to the facade.
        desktop()->sigRequestStartLive.emit();
        EXPECT_EQ(dataCenter->liveState(), DataCenter::kLiveStartAsked);
        ASSERT_TRUE(waitFor([&] { return dataCenter->liveState() == DataCenter::kLiving; }, kWaitMs));
        EXPECT_EQ(fieldOf(kLiveSetting, "status"), (QJsonArray{0, 1}));
        ASSERT_TRUE(waitForJournal(kPushed));
        EXPECT_EQ(journalCount("screengrab.onStartLiveResult 0 2000000"), 1);

        // While live: the viewer count, a lost link, the volumes, the tool
        // bar's window buttons.
        FakeJournal::instance().clear();
        ASSERT_TRUE(fake().chatPush({QJsonObject{{"status", "ok"}, {"statusCode", "2000900"}, {"msg", ""},
                                                 {"data", QJsonObject{{"msgType", 5}, {"roomId", 777}, {"onlineNum", 42}}}}},
                                    "separate"));
        EXPECT_TRUE(waitForJournal("screengrab.setViewerCount 42"));
        // The link is lost: after its retry delay the facade asks for a new
        // address, which reconnects the publisher.
        FakePushlink* publisher = FakeEngines::instance().pushlink.load();
        ASSERT_NE(publisher, nullptr);
        std::thread([publisher] { publisher->sigLinkBroken.emit(); }).join();
        EXPECT_TRUE(waitForJournal(kPushed)) << "the new push address reconnects the publisher";
        dataCenter->setMicrophoneVolumeInfo({false, 80});
        dataCenter->setVoiceVolumeInfo({true, 60});
        EXPECT_EQ(journalOf({"soundgrab.setMicVolume", "soundgrab.setDesktopVolume"}),
                  (std::vector<std::string>{"soundgrab.setMicVolume 0", "soundgrab.setDesktopVolume 60"}));
        const QRect box(10, 20, 640, 360);
        desktop()->sigGiftWindowToggled.emit(true, box);
        EXPECT_TRUE(dataCenter->windowShowStatus(Data::GiftWindow));
        EXPECT_EQ(dataCenter->regionBoxRect(), box);
        desktop()->sigChatWindowToggled.emit(true, box);
        desktop()->sigChatWindowToggled.emit(false, box);
        EXPECT_EQ(journalOf({"ui.setChatWindowVisible", "screengrab.setViewerCount", "screengrab.setGiftWindowShown",
                             "screengrab.setChatWindowShown"}),
                  (std::vector<std::string>{"screengrab.setViewerCount 42", "screengrab.setGiftWindowShown 1",
                                            "ui.setChatWindowVisible 1", "screengrab.setChatWindowShown 1",
                                            "ui.setChatWindowVisible 0", "screengrab.setChatWindowShown 0"}));

        // Quit and logout wait for the live to end.
        sdk.loginLogic()->on_quit_triggered(false);
        sdk.loginLogic()->on_logout_triggered(false);
        EXPECT_EQ(journalCount("ui.showLivingTip"), 2);
        EXPECT_EQ(journalCount("soundgrab.release"), 0) << "the application did not stop";

        // The main window's stop ends the live here and on the platform.
        FakeJournal::instance().clear();
        sdk.liveLogic()->stopLive();
        EXPECT_EQ(dataCenter->liveState(), DataCenter::kLiveIdle);
        EXPECT_EQ(journalOf({"ui.", "soundgrab.stopCapture"}),
                  (std::vector<std::string>{"ui.setChatWindowVisible 0", "ui.showCompanionWindow 1 0",
                                            "soundgrab.stopCapture"}));
        ASSERT_TRUE(waitForRequests(kLiveSetting, 3));
        EXPECT_EQ(fieldOf(kLiveSetting, "status"), (QJsonArray{0, 1, 0}));

        sdk.loginLogic()->on_quit_triggered(false);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(restarts.empty());
    // Shutdown: the chat logout and disconnect, the windows, then the facade.
    EXPECT_EQ(journalOf({"ui.close", "soundgrab.release"}),
              (std::vector<std::string>{"ui.closeMainWindow chat=0", "ui.closeChatWindow", "soundgrab.release"}));
    int logouts = 0;
    for (const QJsonValue& frame : fake().chatState().value("received").toArray())
        logouts += frame.toObject().value("msgType").toInt() == 2 ? 1 : 0;
    EXPECT_EQ(logouts, 1);
}

TEST_F(LiveTest, OnlyALiveVetoesQuitAndLogout)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  for (int state = DataCenter::kLiveIdle; state <= DataCenter::kLiving; ++state) {
                      SCOPED_TRACE(state);
                      sdk.dataCenter()->setLiveState(state);
                      bool quit = true;
                      bool logout = true;
                      Q_EMIT sdk.loginLogic()->sigQuit(quit);
                      Q_EMIT sdk.loginLogic()->sigLogout(logout);
                      EXPECT_EQ(quit, state != DataCenter::kLiving);
                      EXPECT_EQ(logout, state != DataCenter::kLiving);
                  }
                  EXPECT_EQ(journalCount("ui.showLivingTip"), 2);
              }),
              kScenarioDidNotQuit);
}

TEST_F(LiveTest, TitleCheckOutcomesReachTheSettingsWindow)
{
    struct Case {
        const char* name;
        QString title;
        QString failingAction;  // answered with an error once
        int result;             // what the facade is told
        bool roomUpdated;
    };
    const Case cases[] = {
        {"accepted", "Evening chess", {}, 0, true},
        {"filtered word", "a badword here", {}, 1, false},
        {"check failed on the platform", "Evening chess", kVerifyKeyword, 2, false},
        {"room update failed", "Evening chess", kUpdateRoomInfo, 2, true},
    };
    EXPECT_EQ(run([&](Sdk& sdk) {
                  prepare(sdk);
                  for (const Case& c : cases) {
                      SCOPED_TRACE(c.name);
                      FakeJournal::instance().clear();
                      const int roomUpdates = requestsOf(kUpdateRoomInfo).size();
                      if (!c.failingAction.isEmpty()) {
                          ASSERT_TRUE(fake().setReply(c.failingAction, failing(500)));
                      }
                      desktop()->sigRequestSetLiveInfo.emit(c.title, 3u);
                      ASSERT_TRUE(waitFor([&] { return !journalOf({"screengrab.onSetLiveInfoResult"}).empty(); }, kWaitMs));
                      EXPECT_EQ(journalOf({"screengrab.onSetLiveInfoResult"}),
                                std::vector<std::string>{"screengrab.onSetLiveInfoResult " + std::to_string(c.result)});
                      EXPECT_EQ(requestsOf(kUpdateRoomInfo).size(), roomUpdates + (c.roomUpdated ? 1 : 0));
                      // What the room holds now, as far as the application knows.
                      EXPECT_EQ(sdk.dataCenter()->liveInfo().title, c.result == 0 ? c.title : QString());
                  }

                  // Two confirmations in a row: only the latest goes on.
                  FakeJournal::instance().clear();
                  const int roomUpdates = requestsOf(kUpdateRoomInfo).size();
                  desktop()->sigRequestSetLiveInfo.emit(QStringLiteral("first"), 1u);
                  desktop()->sigRequestSetLiveInfo.emit(QStringLiteral("second"), 1u);
                  ASSERT_TRUE(waitForJournal("screengrab.onSetLiveInfoResult 0"));
                  ASSERT_TRUE(settle(sdk));
                  EXPECT_EQ(journalOf({"screengrab.onSetLiveInfoResult"}).size(), 1u);
                  ASSERT_EQ(requestsOf(kUpdateRoomInfo).size(), roomUpdates + 1);
                  EXPECT_EQ(fieldOf(kUpdateRoomInfo, "title").last(), QJsonValue("second"));

                  desktop()->sigSetLiveInfoCancel.emit();
                  EXPECT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveIdle);
              }),
              kScenarioDidNotQuit);
}

TEST_F(LiveTest, FailedStartRepliesGoToTheFacadeAndLeaveTheState)
{
    struct Case {
        const char* name;
        QJsonArray scripts;  // the next liveSetting replies
        int stateAfter;
        std::string facadeTold;
    };
    const Case cases[] = {
        {"stale live not stopped", {failing(500)}, DataCenter::kLiveStartAsked,
         "screengrab.onStartLiveResult 1 822000001"},
        {"start refused", {QJsonObject{{"times", 1}}, failing(500)}, DataCenter::kLiveStartSent,
         "screengrab.onStartLiveResult 1 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run([&](Sdk& sdk) {
                      startCapture(sdk);
                      for (const QJsonValue& script : c.scripts)
                          ASSERT_TRUE(fake().setReply(kLiveSetting, script.toObject()));
                      desktop()->sigRequestStartLive.emit();
                      ASSERT_TRUE(waitForJournal(c.facadeTold));
                      EXPECT_EQ(sdk.dataCenter()->liveState(), c.stateAfter);
                      EXPECT_EQ(journalCount(kPushed), 0);
                  }),
                  kScenarioDidNotQuit);
        ASSERT_TRUE(fake().resetReplies());
    }
}

TEST_F(LiveTest, ACancelWhileStartingIsNotUndoneByALateReply)
{
    struct Case {
        const char* name;
        int cancelIn;
        std::vector<int> statusesAfter;  // every liveSetting status once the late reply is in, sorted
    };
    const Case cases[] = {
        // The stale stop is late: no start follows it.
        {"cancel while the stale live is stopped", DataCenter::kLiveStartAsked, {0}},
        // The start is late and succeeds: the platform is told to stop,
        // at the cancel and again once the start is known to have happened.
        {"cancel while the start is sent", DataCenter::kLiveStartSent, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake().clear());
        const QJsonObject slow{{"delay_ms", 700}, {"times", 1}};
        if (c.cancelIn == DataCenter::kLiveStartSent) {
            ASSERT_TRUE(fake().setReply(kLiveSetting, QJsonObject{{"times", 1}}));
        }
        ASSERT_TRUE(fake().setReply(kLiveSetting, slow));
        EXPECT_EQ(run([&](Sdk& sdk) {
                      startCapture(sdk);
                      desktop()->sigRequestStartLive.emit();
                      ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->liveState() == c.cancelIn; }, kWaitMs));
                      const size_t logStart = shelltest::applicationLog().size();
                      sdk.liveLogic()->stopLive();
                      EXPECT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveIdle);
                      // The late reply arrives, changes nothing, and whatever it
                      // caused has reached the platform.
                      const std::string replyLine = c.cancelIn == DataCenter::kLiveStartSent
                                                        ? "LiveLogic::on_sigStartLive bSucc = 1, liveState = 0"
                                                        : "LiveLogic::on_sigStopLiveBeforeStartLive bSucc = 1, liveState = 0";
                      ASSERT_TRUE(waitFor([&] {
                          return shelltest::applicationLog().find(replyLine, logStart) != std::string::npos;
                      }, kWaitMs));
                      ASSERT_TRUE(settle(sdk));
                      EXPECT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveIdle);
                      // The start and the cancel's stop race to the platform;
                      // the late reply's stop comes last.
                      std::vector<int> statuses;
                      for (const QJsonValue& status : fieldOf(kLiveSetting, "status"))
                          statuses.push_back(status.toInt());
                      ASSERT_FALSE(statuses.empty());
                      EXPECT_EQ(statuses.back(), 0);
                      std::sort(statuses.begin(), statuses.end());
                      EXPECT_EQ(statuses, c.statusesAfter);
                      EXPECT_EQ(journalCount(kPushed), 0) << "nothing is published";
                  }),
                  kScenarioDidNotQuit);
        ASSERT_TRUE(fake().resetReplies());
    }
}

TEST_F(LiveTest, TheToolBarStopEndsTheLiveOnThePlatform)
{
    EXPECT_EQ(run([&](Sdk& sdk) {
                  goLive(sdk);
                  sdk.dataCenter()->setWindowShowStatus(Data::PreviewWindow, true);
                  desktop()->sigRequestStopLive.emit();
                  EXPECT_EQ(sdk.dataCenter()->liveState(), DataCenter::kLiveIdle);
                  EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::PreviewWindow));
                  EXPECT_FALSE(sdk.dataCenter()->windowShowStatus(Data::ChatWindow));
                  ASSERT_TRUE(waitForRequests(kLiveSetting, 3));
                  EXPECT_EQ(fieldOf(kLiveSetting, "status"), (QJsonArray{0, 1, 0}));
                  bool quit = true;
                  Q_EMIT sdk.loginLogic()->sigQuit(quit);
                  EXPECT_TRUE(quit);
              }),
              kScenarioDidNotQuit);
}

// SIGTERM (what a desktop sends at logout or shutdown), SIGINT and SIGHUP
// while live: the live ends as the tool bar's stop ends it, the platform is
// told, and the program quits as from the tray (the chat logout, the
// windows, the facade), well within the 5 s a desktop gives. The platform's
// answer is waited for, but not for ever.
TEST_F(LiveTest, ASignalWhileLiveEndsTheLiveOnThePlatformAndQuits)
{
    struct Case {
        const char* name;
        int signal;
        int stopReplyDelayMs;  // 0: the platform answers at once
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 0},
        {"SIGINT", SIGINT, 0},
        {"SIGHUP, the platform does not answer the stop", SIGHUP, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As a desktop session starts it: no signal ignored.
        std::signal(c.signal, SIG_DFL);
        ASSERT_TRUE(fake().clear());
        FakeJournal::instance().clear();
        const size_t logStart = shelltest::applicationLog().size();
        qint64 quitMs = -1;
        const int exitCode = run([&](Sdk& sdk) {
            goLive(sdk);
            if (c.stopReplyDelayMs > 0) {
                ASSERT_TRUE(fake().setReply(kLiveSetting, {{"delay_ms", c.stopReplyDelayMs}, {"times", 1}}));
            }
            bool exitAsked = false;
            QObject::connect(sdk.loginLogic(), &LoginLogic::sigExitRequested, [&] { exitAsked = true; });
            QElapsedTimer clock;
            clock.start();
            ::raise(c.signal);
            EXPECT_TRUE(waitFor([&] { return exitAsked; }, kWaitMs)) << "the program does not quit";
            quitMs = clock.elapsed();
        });
        ASSERT_TRUE(fake().resetReplies());
        EXPECT_EQ(exitCode, 0);
        EXPECT_GE(quitMs, 0);
        EXPECT_LT(quitMs, 5000);
        // The stale stop, the start, and the stop: the platform no longer
        // counts the room as live.
        ASSERT_TRUE(waitForRequests(kLiveSetting, 3));
        EXPECT_EQ(fieldOf(kLiveSetting, "status"), (QJsonArray{0, 1, 0}));
        // The live stopped first, then the windows closed and the facade
        // went (its release stops what still runs once more).
        EXPECT_EQ(journalOf({"soundgrab.stopCapture", "ui.close", "soundgrab.release"}),
                  (std::vector<std::string>{"soundgrab.stopCapture", "ui.closeMainWindow chat=0",
                                            "ui.closeChatWindow", "soundgrab.stopCapture", "soundgrab.release"}));
        int logouts = 0;
        for (const QJsonValue& frame : fake().chatState().value("received").toArray())
            logouts += frame.toObject().value("msgType").toInt() == 2 ? 1 : 0;
        EXPECT_EQ(logouts, 1);
        const std::string log = shelltest::applicationLog().substr(logStart);
        EXPECT_NE(log.find("Application::quitExe errorCode = 0"), std::string::npos) << log;
    }
}
