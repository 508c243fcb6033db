// The chat and companion windows as the program's window layer makes them
// for the live logic (offscreen), against the fake platform and the real
// facade over the fake engines: each is made once however often it is
// asked for, follows the session store's shown flags, and sits where it
// belongs (the net test over the video settings, fed by the facade's speed
// test; the about window over the main window).
#include "shellfixture.h"
#include "windowtestsupport.h"

#include "aboutwindow.h"
#include "chatmessagewindow.h"
#include "chattextedit.h"
#include "nettestwindow.h"
#include "previewwindow.h"
#include "roommanagerwindow.h"
#include "videosettingwindow.h"

#include "livelogic.h"
#include "livemainwindow.h"
#include "loginlogic.h"
#include "sdk.h"

#include "datacenter.h"

#include "httpsink.h"
#include "qtwait.h"

#include "uibuttoncontrol.h"

#include <QPointer>

using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::waitFor;

namespace {

class CompanionWindowsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        useProgramWindows();
    }

    // Every window of that class, closed or not.
    template <class Window>
    static QList<Window*> windowsOf()
    {
        QList<Window*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<Window*>(widget))
                found.append(window);
        }
        return found;
    }
    // The one window of that class, or null when there is none or more.
    template <class Window>
    static Window* onlyWindow()
    {
        const QList<Window*> found = windowsOf<Window>();
        return found.size() == 1 ? found.front() : nullptr;
    }
    static void press(QObject* window, const char* button)
    {
        auto* control = window ? window->findChild<UIButtonControl*>(QLatin1String(button)) : nullptr;
        ASSERT_NE(control, nullptr) << button;
        QMetaObject::invokeMethod(control, "clicked");
    }
    static bool shown(Sdk& sdk, Data::WindowType type) { return sdk.dataCenter()->windowShowStatus(type); }
};

} // namespace

TEST_F(CompanionWindowsTest, EachIsMadeOnceAndFollowsTheShownFlags)
{
    // The speed test goes to a sink on loopback.
    testsupport::HttpSink sink(204);
    ASSERT_TRUE(sink.isListening());
    useSpeedTestEndpoint("127.0.0.1:" + std::to_string(sink.port()));

    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  LiveMainWindow* mainWindow = onlyWindow<LiveMainWindow>();
                  ASSERT_NE(mainWindow, nullptr);

                  // The main window's buttons, pressed twice: one window each.
                  for (int i = 0; i < 2; ++i) {
                      press(mainWindow, "settingButton");
                      press(mainWindow, "roomManagerButton");
                  }
                  auto* settings = onlyWindow<VideoSettingWindow>();
                  ASSERT_NE(settings, nullptr) << windowsOf<VideoSettingWindow>().size() << " windows";
                  EXPECT_TRUE(settings->isVisible());
                  EXPECT_TRUE(shown(sdk, Data::VideoSettingsWindow));
                  ASSERT_NE(onlyWindow<RoomManagerWindow>(), nullptr);
                  EXPECT_TRUE(onlyWindow<RoomManagerWindow>()->isVisible());
                  EXPECT_TRUE(shown(sdk, Data::RoomManagerWindow));

                  // "test net": the net test over the settings, window-modal,
                  // follows the facade's test to its result.
                  press(settings, "testNetButton");
                  auto* netTest = onlyWindow<NetTestWindow>();
                  ASSERT_NE(netTest, nullptr);
                  EXPECT_EQ(netTest->parentWidget(), settings);
                  EXPECT_EQ(netTest->windowModality(), Qt::WindowModal);
                  EXPECT_TRUE(netTest->isVisible());
                  EXPECT_TRUE(waitFor([&] { return netTest->currentPage() == NetTestWindow::DonePage; }, kWaitMs));
                  EXPECT_GT(sink.requests(), 0);

                  // "cancel" closes the settings (the net test with them);
                  // the next press makes a new one.
                  const QPointer<VideoSettingWindow> closed(settings);
                  press(settings, "cancelButton");
                  EXPECT_FALSE(shown(sdk, Data::VideoSettingsWindow));
                  ASSERT_TRUE(waitFor([&] { return closed.isNull(); }, kWaitMs));
                  EXPECT_TRUE(windowsOf<NetTestWindow>().isEmpty());
                  press(mainWindow, "settingButton");
                  ASSERT_NE(onlyWindow<VideoSettingWindow>(), nullptr);
                  EXPECT_TRUE(shown(sdk, Data::VideoSettingsWindow));

                  // The about window, over the main window.
                  sdk.loginLogic()->on_about_triggered();
                  sdk.loginLogic()->on_about_triggered();
                  ASSERT_NE(onlyWindow<AboutWindow>(), nullptr);
                  EXPECT_EQ(onlyWindow<AboutWindow>()->parentWidget(), mainWindow);

                  // The preview, once the capture runs; gone when the live ends.
                  sdk.dataCenter()->setLiveState(DataCenter::kLiveCaptureRunning);
                  press(mainWindow, "previewButton");
                  press(mainWindow, "previewButton");
                  ASSERT_NE(onlyWindow<PreviewWindow>(), nullptr);
                  EXPECT_TRUE(shown(sdk, Data::PreviewWindow));
                  const QPointer<PreviewWindow> preview(onlyWindow<PreviewWindow>());
                  sdk.dataCenter()->setLiveState(DataCenter::kLiveIdle);
                  EXPECT_FALSE(shown(sdk, Data::PreviewWindow));
                  EXPECT_TRUE(waitFor([&] { return preview.isNull(); }, kWaitMs));

                  // The chat window, made and shown as the facade's toolbar
                  // asks for it (set up, it records itself hidden: the flag
                  // says shown all the same); its close button hides it and
                  // it keeps its lines.
                  sdk.dataCenter()->setWindowShowStatus(Data::ChatWindow, true);
                  auto* chat = onlyWindow<ChatMessageWindow>();
                  ASSERT_NE(chat, nullptr);
                  EXPECT_TRUE(chat->isVisible());
                  EXPECT_TRUE(shown(sdk, Data::ChatWindow));
                  ASSERT_TRUE(fake().chatPush({windowtest::chatMessage(2002, "viewer", "hello anchor")}, "separate"));
                  ASSERT_TRUE(waitFor([&] {
                      return windowtest::lines(chat->chatTextEdit()->document()) == QStringList{"viewer: hello anchor"};
                  }, kWaitMs));
                  chat->closeButton()->clicked();
                  EXPECT_FALSE(chat->isVisible());
                  EXPECT_FALSE(shown(sdk, Data::ChatWindow));
                  sdk.dataCenter()->setWindowShowStatus(Data::ChatWindow, true);
                  EXPECT_EQ(onlyWindow<ChatMessageWindow>(), chat);
                  EXPECT_TRUE(chat->isVisible());
                  EXPECT_EQ(windowtest::lines(chat->chatTextEdit()->document()),
                            QStringList{"viewer: hello anchor"});
              }),
              kScenarioDidNotQuit);
}
