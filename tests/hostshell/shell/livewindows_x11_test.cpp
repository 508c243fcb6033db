// The windows the anchor opens during a desktop live, under a window
// manager, in the running application with the product's desktop capture
// and scene engines behind the facade: the region picked at the screen's
// top puts the box's band and the tool bar there, the anchor goes live and
// records. The video settings and the chat (from the tool bar), the
// preview with a new picture's settings, the room manager and a text's
// settings (from the main window) and the file dialogs of both settings
// windows each open on the screen and clear of the desktop-live windows,
// which stay on top of everything; the picture's settings, closed, leave
// the preview in front. Each photographed.
#include "shellfixture.h"

#include "chatmessagewindow.h"
#include "livemainwindow.h"
#include "liveoperationwidget.h"
#include "previewwindow.h"
#include "roommanagerwindow.h"
#include "sdk.h"
#include "videosettingwindow.h"

#include "datacenter.h"
#include "iscreengrab.h"
#include "livelogic.h"

#include "openboxwm.h"
#include "paths.h"
#include "qtwait.h"
#include "screenshot.h"
#include "uicontrol.h"
#include "windowtestsupport.h"
#include "x11input.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

using shelltest::kScenarioDidNotQuit;
using shelltest::kWaitMs;
using shelltest::ShellFixture;
using testsupport::runEventsFor;
using testsupport::waitFor;
using viewkittest::XInput;

namespace {

// The shown top-level window of that class (by its meta-object's name: the
// engines' classes are not linked here), or null.
QWidget* shownWindowOf(const char* className)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qstrcmp(widget->metaObject()->className(), className) == 0)
            return widget;
    }
    return nullptr;
}

QPoint centreOf(const UIControl* control)
{
    return control->mapToGlobal(control->rect().center().toPoint());
}

// The window once the window manager has put it where it stays.
QRect restingFrame(QWidget* window)
{
    QRect last;
    waitFor(
        [&] {
            runEventsFor(150);
            const QRect now = window->frameGeometry();
            const bool resting = window->windowHandle() && window->windowHandle()->isExposed() && now == last;
            last = now;
            return resting;
        },
        kWaitMs);
    return last;
}

// The region box's border, thinner than its band.
constexpr int kBoxBorderPx = 5;

// What the desktop-live windows cover on the screen now: the region box's
// band (of its shape, the part thicker than its border: the captured area is
// no part of it), the tool bar or mini bar, the recording indicator and the
// status tip.
std::vector<std::pair<const char*, QRegion>> desktopLiveWindows()
{
    std::vector<std::pair<const char*, QRegion>> shown;
    if (QWidget* box = shownWindowOf("DesktopLiveRegionBoxWidget")) {
        QRegion band;
        for (const QRect& part : box->mask()) {
            if (part.width() > kBoxBorderPx && part.height() > kBoxBorderPx)
                band += part.translated(box->geometry().topLeft());
        }
        shown.emplace_back("band", band);
    }
    for (const char* name : {"DesktopVelvaneBarWindow", "DesktopLiveMinBarWindow", "RecordingStatusWindow",
                             "StatusTipWindow"}) {
        if (QWidget* window = shownWindowOf(name))
            shown.emplace_back(name, QRegion(window->frameGeometry()));
    }
    return shown;
}

class LiveWindowsX11Test : public ShellFixture {
protected:
    static void SetUpTestSuite() { installCastkit({"screengrab", "scenemix"}); }

    void SetUp() override
    {
        ShellFixture::SetUp();
        useProgramWindows();
    }

    // The window rests on the screen where no desktop-live window covers it.
    static void expectClear(QWidget* window, const char* what, const char* screenshot)
    {
        ASSERT_NE(window, nullptr) << what;
        const QRect frame = restingFrame(window);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_TRUE(screen.contains(frame)) << what << " at " << frame.x() << "," << frame.y() << " "
                                            << frame.width() << "x" << frame.height();
        const auto covering = desktopLiveWindows();
        EXPECT_GE(covering.size(), 3u) << "the box, the tool bar and the recording indicator show";
        for (const auto& [name, covered] : covering) {
            const QRect bounds = covered.boundingRect();
            EXPECT_FALSE(covered.intersects(frame))
                << what << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                << " lies under the " << name << " at " << bounds.x() << "," << bounds.y() << " " << bounds.width()
                << "x" << bounds.height();
        }
        EXPECT_TRUE(viewkittest::saveScreenshot(screen, QString::fromLatin1(screenshot)));
    }

    // The file dialog that the button `opener` of `window` opens: modal, so
    // it is looked at from its own loop once it shows, then cancelled.
    static void lookAtFileDialog(XInput& input, QWidget* window, const char* opener, const char* what,
                                 const char* screenshot)
    {
        const windowtest::FileDialogWatch watch([&](QFileDialog* dialog) {
            expectClear(dialog, what, screenshot);
            dialog->reject();
        });
        input.click(centreOf(window->findChild<UIControl*>(QLatin1String(opener))));
        EXPECT_TRUE(waitFor([&] { return watch.seen(); }, kWaitMs)) << "no " << what;
    }

    // The desktop engine the facade loaded (its factory gives the one engine).
    static KxVelvane::IScreengrab* desktopEngine()
    {
        const std::string file = s_castkitInstall->file(kxplat::libraryFileName("screengrab"));
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return nullptr;
        using Factory = KxVelvane::IScreengrab* (*)();
        auto factory = reinterpret_cast<Factory>(dlsym(library, "createScreengrab"));
        KxVelvane::IScreengrab* engine = factory ? factory() : nullptr;
        dlclose(library);
        return engine;
    }
};

} // namespace

TEST_F(LiveWindowsX11Test, WindowsOpenedWhileLiveStayClearOfTheBandToolBarAndStatusWindows)
{
    testsupport::OpenboxWindowManager windowManager(qEnvironmentVariable("DISPLAY").toStdString());
    ASSERT_TRUE(windowManager.isRunning()) << windowManager.log();
    XInput input;
    ASSERT_TRUE(input.isOpen());
    EXPECT_EQ(run([&](Sdk& sdk) {
                  logIn(sdk);
                  auto* main = topLevel<LiveMainWindow>();
                  ASSERT_NE(main, nullptr);
                  restingFrame(main);

                  // A region at the screen's top with room above it for
                  // the band and the tool bar.
                  sdk.liveLogic()->prepareLive();
                  QWidget* settings = nullptr;
                  ASSERT_TRUE(waitFor([&] { return (settings = shownWindowOf("StartLiveSettingsWindow")); }, kWaitMs));
                  restingFrame(settings);
                  settings->findChild<UIControl*>(QStringLiteral("gameIntroTextEdit"))
                      ->setProperty("plainText", QStringLiteral("At the top"));
                  input.click(centreOf(settings->findChild<UIControl*>(QStringLiteral("okButton"))));
                  QWidget* picker = nullptr;
                  ASSERT_TRUE(waitFor(
                      [&] {
                          picker = shownWindowOf("ScreenCapture");
                          return picker && picker->windowHandle()->isExposed();
                      },
                      kWaitMs));
                  const QRect region(QPoint(40, 80), QPoint(760, 480));
                  input.drag(region.topLeft(), region.bottomRight() - region.topLeft());
                  ASSERT_TRUE(waitFor(
                      [&] { return sdk.dataCenter()->liveState() == DataCenter::kLiveCaptureRunning; }, kWaitMs));
                  QWidget* toolbar = nullptr;
                  ASSERT_TRUE(waitFor([&] { return (toolbar = shownWindowOf("DesktopVelvaneBarWindow")); }, kWaitMs));
                  const QRect bar = restingFrame(toolbar);
                  ASSERT_LT(bar.top(), region.top()) << "the tool bar goes above the region";

                  // Live, and recording.
                  input.click(centreOf(toolbar->findChild<UIControl*>(QStringLiteral("play_btn"))));
                  ASSERT_TRUE(waitFor([&] { return sdk.dataCenter()->isLiving(); }, kWaitMs));
                  KxVelvane::IScreengrab* engine = desktopEngine();
                  ASSERT_NE(engine, nullptr);
                  engine->onLocalRecordResult(0);
                  ASSERT_TRUE(waitFor([] { return shownWindowOf("RecordingStatusWindow") != nullptr; }, kWaitMs));

                  // The video settings, from the tool bar.
                  input.click(centreOf(toolbar->findChild<UIControl*>(QStringLiteral("options_btn"))));
                  ASSERT_TRUE(waitFor([] { return topLevel<VideoSettingWindow>() &&
                                                  topLevel<VideoSettingWindow>()->isVisible(); },
                                      kWaitMs));
                  expectClear(topLevel<VideoSettingWindow>(), "the video settings", "live-video-settings.png");
                  lookAtFileDialog(input, topLevel<VideoSettingWindow>(), "selectDirButton",
                                   "the recording folder's dialog", "live-folder-dialog.png");

                  // A picture from the main window: the preview and the
                  // picture's settings over it.
                  auto* operation = main->findChild<LiveOperationWidget*>(QStringLiteral("liveOperationWidget"));
                  ASSERT_NE(operation, nullptr);
                  operation->on_addImageButton_clicked();
                  QWidget* pictureSettings = nullptr;
                  ASSERT_TRUE(waitFor([&] { return (pictureSettings = shownWindowOf("ImageSettingWindow")); },
                                      kWaitMs));
                  expectClear(topLevel<PreviewWindow>(), "the preview", "live-preview.png");
                  expectClear(pictureSettings, "the picture settings", "live-picture-settings.png");

                  // Its file dialog.
                  lookAtFileDialog(input, pictureSettings, "openFolderBtn", "the picture's file dialog",
                                   "live-file-dialog.png");

                  // Closed, it hands the preview, its owner, the front again.
                  pictureSettings->close();
                  EXPECT_TRUE(waitFor([] { return topLevel<PreviewWindow>()->isActiveWindow(); }, kWaitMs));

                  // The chat, from the tool bar.
                  input.click(centreOf(toolbar->findChild<UIControl*>(QStringLiteral("chat_btn"))));
                  ASSERT_TRUE(waitFor([] { return topLevel<ChatMessageWindow>() &&
                                                  topLevel<ChatMessageWindow>()->isVisible(); },
                                      kWaitMs));
                  expectClear(topLevel<ChatMessageWindow>(), "the chat", "live-chat.png");

                  // The room manager, and a text's settings centred over
                  // the preview.
                  operation->on_roomManagerButton_clicked();
                  ASSERT_TRUE(waitFor([] { return topLevel<RoomManagerWindow>() &&
                                                  topLevel<RoomManagerWindow>()->isVisible(); },
                                      kWaitMs));
                  expectClear(topLevel<RoomManagerWindow>(), "the room manager", "live-room-manager.png");
                  operation->on_addTextButton_clicked();
                  QWidget* textSettings = nullptr;
                  ASSERT_TRUE(waitFor([&] { return (textSettings = shownWindowOf("TextEditWindow")); }, kWaitMs));
                  expectClear(textSettings, "the text settings", "live-text-settings.png");
                  textSettings->close();

                  sdk.liveLogic()->stopLive();
              }),
              kScenarioDidNotQuit);
}
