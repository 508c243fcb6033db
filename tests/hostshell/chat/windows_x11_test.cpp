// What a person sees of the chat and companion windows, photographed on a
// real display (Xvfb) with the program's Chinese texts: the chat window
// with lines, emotions and gifts, its ban list, the video settings' two
// pages, the room manager, the net test's three pages, the preview and the
// about window. Copied chat text reaches another application as plain text.
#include "shellfixture.h"
#include "windowtestsupport.h"

#include "aboutwindow.h"
#include "chatmessagewindow.h"
#include "chattextedit.h"
#include "nettestwindow.h"
#include "previewwindow.h"
#include "roommanagerwindow.h"
#include "videosettingwindow.h"

#include "sdk.h"

#include "datacenter.h"

#include "richtextedit.h"
#include "uitabcontrol.h"

#include "childprocess.h"
#include "logger.h"
#include "qtwait.h"
#include "screenshot.h"
#include "testpaths.h"
#include "versioninfo.h"
#include "x11testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;
using windowtest::chatMessage;
using windowtest::giftMessage;
using windowtest::lines;
using windowtest::WindowGuard;

namespace {

// Started with --print-clipboard, the program is another application on the
// display that prints the clipboard's text.
int printClipboard(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The owner answers through the X server: give the event loop a turn.
    QTimer::singleShot(200, [] {
        std::fputs(QApplication::clipboard()->text().toUtf8().constData(), stdout);
        QApplication::exit(0);
    });
    return QApplication::exec();
}

// A screen tall enough for the chat window; each test makes its own
// application per run, as mainEntry does, and reads the application's log.
const testsupport::X11MainSetup kX11Main([](testsupport::X11MainOptions& options) {
    options.screen = "1280x900x24";
    options.application = testsupport::X11MainOptions::EachTestMakesItsOwn;
    options.beforeTests = [] { initModuleLog(ModuleLog::Application); };
    options.otherRoleFlag = "--print-clipboard";
    options.otherRole = printClipboard;
});

// Shows the window at a place of its own, waits until the X server has
// drawn it, and photographs it with a margin.
void photograph(UIBaseWindow* window, const QString& name)
{
    window->move(60, 60);
    window->show();
    window->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    testsupport::runEventsFor(400);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window), name)) << name.toStdString();
}

class WindowsX11Test : public ShellFixture {};

} // namespace

TEST_F(WindowsX11Test, TheChatWindowWithLinesEmotionsAndGifts)
{
    // No pictures from the platform: the gifts show their built-in ones.
    ASSERT_TRUE(fake().setReply("GiftClientApiController/getGiftList", QJsonObject{{"data", QJsonObject{{"list", QJsonArray{}}}}}));
    run([&](Sdk& sdk) {
        logIn(sdk);
        WindowGuard<ChatMessageWindow> window(ChatMessageWindow::create());
        ASSERT_TRUE(window.get());
        window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent(), sdk.giftInfoHelper());
        window->resize(320, 520);
        window->show();
        ASSERT_TRUE(fake().chatPush(
            {chatMessage(2002, QStringLiteral("观众小明"), QStringLiteral("主播好[wx]今天玩什么？")),
             giftMessage(2002, QStringLiteral("观众小明"), 1, 3),
             chatMessage(2003, QStringLiteral("<b>html</b>"), QStringLiteral("名字里的标签照原样显示 [se][dy]")),
             giftMessage(2004, QStringLiteral("路人甲"), 2, 1),
             chatMessage(1001, QStringLiteral("anchor"), QStringLiteral("谢谢大家[qiang]")),
             giftMessage(2005, QStringLiteral("老粉丝"), 3, 66),
             giftMessage(2006, QStringLiteral("夜猫子"), 4, 10),
             chatMessage(2007, QStringLiteral("夜猫子"), QStringLiteral("[lhlh][lhlh] 666"))},
            "separate"));
        ChatTextEdit* chat = window->chatTextEdit();
        ASSERT_TRUE(waitFor([&] { return lines(chat->document()).size() == 8; }, kWaitMs));
        photograph(window.get(), "chatwindow.png");

        window->msgtypeTab()->setCurrentIndex(1);
        photograph(window.get(), "chatwindow_gifts.png");
        window->msgtypeTab()->setCurrentIndex(2);
        ASSERT_TRUE(waitFor([&] { return window->banRows().size() == 2; }, kWaitMs));
        photograph(window.get(), "chatwindow_banlist.png");
        window->msgtypeTab()->setCurrentIndex(0);

        // Copied text and emotions reach another application as plain text.
        chat->realWidget()->selectAll();
        chat->copy();
        testsupport::ChildProcess reader({testsupport::testBinDir() + "/hostshell_chat_windows_x11_test",
                                          "--print-clipboard"},
                                         testsupport::testBinDir());
        ASSERT_TRUE(reader.started());
        ASSERT_TRUE(waitFor([&] { return !reader.running(); }, kWaitMs));
        const QString pasted = QString::fromStdString(reader.standardOutput());
        EXPECT_TRUE(pasted.startsWith(QStringLiteral("观众小明: 主播好今天玩什么？\n"))) << pasted.toStdString();
        EXPECT_TRUE(pasted.contains(QStringLiteral("夜猫子:  666"))) << pasted.toStdString();
    });
}

TEST_F(WindowsX11Test, TheCompanionWindows)
{
    run([&](Sdk& sdk) {
        logIn(sdk);
        {
            WindowGuard<VideoSettingWindow> window(VideoSettingWindow::create());
            ASSERT_TRUE(window.get());
            window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.castkitProxy(), sdk.liveLogic());
            photograph(window.get(), "videosetting_video.png");
            sdk.dataCenter()->setLiveState(DataCenter::kLiving);
            photograph(window.get(), "videosetting_video_live.png");
            sdk.dataCenter()->setLiveState(DataCenter::kLiveIdle);
            window->on_settingTab_selectChanged(1);
            window->findChild<UITabControl*>("settingTab")->setCurrentIndex(1);
            photograph(window.get(), "videosetting_audio.png");
        }
        {
            WindowGuard<RoomManagerWindow> window(RoomManagerWindow::create());
            ASSERT_TRUE(window.get());
            window->init(sdk.dataCenter(), sdk.serverCommu(), sdk.serverEvent());
            ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->keyWordList() == QStringList{"a", "b"}; }, kWaitMs));
            photograph(window.get(), "roommanager.png");
        }
        {
            WindowGuard<NetTestWindow> window(NetTestWindow::create(nullptr));
            ASSERT_TRUE(window.get());
            window->init(sdk.dataCenter(), sdk.castkitProxy());
            window->on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STARTED, 0);
            for (int i = 0; i < 30; ++i)
                window->on_processTimer_timeout();
            photograph(window.get(), "nettest_testing.png");
            window->on_sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_FINISHED, 300000);
            photograph(window.get(), "nettest_done.png");
        }
        {
            WindowGuard<NetTestWindow> window(NetTestWindow::create(nullptr));
            ASSERT_TRUE(window.get());
            window->init(sdk.dataCenter(), sdk.castkitProxy());
            window->on_timeoutTimer_timeout();
            photograph(window.get(), "nettest_timedout.png");
        }
        {
            WindowGuard<PreviewWindow> window(PreviewWindow::create());
            ASSERT_TRUE(window.get());
            window->init(sdk.dataCenter(), sdk.castkitProxy());
            photograph(window.get(), "preview.png");
        }
        {
            VersionInfo info = currentVersionInfo();
            info.current_version_code = QStringLiteral("1.1.1.0");
            saveVersionInfo(info);
            WindowGuard<AboutWindow> window(AboutWindow::create(nullptr));
            ASSERT_TRUE(window.get());
            photograph(window.get(), "about.png");
        }
    });
}
