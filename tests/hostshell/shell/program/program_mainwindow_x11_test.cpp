// The whole program as a person uses it (see programrig.h): the main
// window before a live.

#include "programrig.h"

using namespace std::chrono_literals;
using namespace programtest;

namespace {

// The video settings' 浏览 beside the recording folder, and the title Qt
// gives the folder dialog it opens.
const QPoint kRecordFolderBrowse(365, 492);
const QString kFolderDialogTitle = QStringLiteral("查找目录");

} // namespace

// Before a live the preview and layer buttons answer a click with the tip
// that the live has not started (they are not grey and silent), and open
// nothing. The video settings show the recording folder with its own name
// in sight, the long path cut in its middle.
TEST(Program, BeforeALiveTheSceneButtonsSayWhyAndTheRecordingFolderKeepsItsName)
{
    ProgramRig rig;
    ASSERT_TRUE(rig.failure().empty()) << rig.failure();
    X11Desk& desk = rig.desk();
    const QString photos = outputDir("mainwindow");
    // A user who has recorded before: the folder dialog opens in the recordings' folder.
    std::filesystem::create_directories(std::string(std::getenv("HOME")) + "/Documents/KX Files/Video Record");

    const LoginResult login = rig.startAndLogIn(kQuietRoomIntervalMs, photos);
    ASSERT_TRUE(login.failure.empty()) << login.failure;
    const QRect mainArea = restingGeometry(desk, login.mainWindow);
    desk.restPointer();
    EXPECT_TRUE(photograph(desk, login.mainWindow, photos, QStringLiteral("main-before-live.png")));

    struct Button {
        const char* name;
        QPoint place;
    };
    for (const Button& button : {Button{"preview", kPreviewButton}, Button{"camera", kCameraButton},
                                 Button{"text", kTextButton}, Button{"picture", kPictureButton}}) {
        SCOPED_TRACE(button.name);
        desk.click(at(mainArea, button.place));
        const unsigned long tip = desk.waitForWindow(kTipTitle, 10s);
        ASSERT_NE(tip, 0u) << "the button gave no answer\n" << rig.diagnose();
        EXPECT_TRUE(closeTip(desk, tip, photos, QStringLiteral("not-started-%1.png").arg(button.name)))
            << "the tip stays";
        EXPECT_EQ(desk.findWindow(kPreviewTitle), 0u) << "the preview opened with no live";
    }

    // The recording folder: the default one below this user's home, longer
    // than the field.
    desk.click(at(mainArea, kSettingButton));
    const unsigned long videoSettings = desk.waitForWindow(kVideoSettingsTitle, kLogWait);
    ASSERT_NE(videoSettings, 0u) << rig.diagnose();
    const QRect videoSettingsArea = restingGeometry(desk, videoSettings);
    desk.restPointer();
    EXPECT_TRUE(photograph(desk, videoSettings, photos, QStringLiteral("video-settings-folder.png")));
    // The folder dialog behind 浏览, in the recordings' folder, its list's columns whole.
    ASSERT_TRUE(visitDialog(desk, videoSettingsArea, kRecordFolderBrowse, kFolderDialogTitle, photos,
                            QStringLiteral("video-settings-folder-dialog.png")))
        << rig.diagnose();
    desk.click(at(videoSettingsArea, kVideoSettingsCancel));
    EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(videoSettings); })) << "the video settings stay open";

    rig.quitThroughTheTray();
}
