// The whole program as a person uses it (see programrig.h): the scene's
// windows while live. A text layer written in three of the families the
// text settings offer (楷体, 宋体, 黑体), which this desktop does not have
// under those names: each is drawn in a face of its own kind, in the preview
// and in what the RTMP server records, and the scene keeps the names
// chosen. And the camera settings on a desktop without a camera: they say
// so, and their 确定 adds no camera layer. Every window met is photographed.

#include "programrig.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

using namespace std::chrono_literals;
using namespace programtest;

namespace {

const QString kTextSettingsTitle = QStringLiteral("文字设置");
const QString kCameraSettingsTitle = QStringLiteral("摄像头设置");
// The text settings (window coordinates, from their layout): the family
// list, the text box and 确定.
const QPoint kFamilyList(73, 74);
const QPoint kTextBox(198, 133);
const QPoint kTextOk(280, 236);
// Inside the text box's border, where the text is written.
const QRect kTextBoxInside(20, 101, 350, 60);
// The family list opens below it, the scene's five first (微软雅黑, 华文细黑,
// 黑体, 宋体, 楷体).
constexpr int kBelowFamilyList = 30;
// The camera settings: the camera row, where the note stands in place of
// the list, and 确定.
const QRect kCameraRow(140, 58, 190, 36);
const QPoint kCameraOk(252, 170);
constexpr QRgb kNoteRed = 0xF03C3C;
// What a new text is drawn in, and the grey ground of a camera layer
// without a picture.
constexpr QRgb kTextRed = 0xFF0000;
constexpr QRgb kCameraGrey = 0x464545;
// A layer menu's first item, from the menu's top edge.
constexpr int kFirstMenuItemFromTop = 18;

// What the anchor streams: a region of the screen's top left, over a plain
// window, started from the main window and played from the tool bar.
struct Live {
    QRect mainArea;
    unsigned long toolbar = 0;
    size_t started = std::string::npos;  // where the live's start is in the application log
};

Live goLiveFromARegion(ProgramRig& rig, const QString& photos)
{
    X11Desk& desk = rig.desk();
    Live live;
    const LoginResult login = rig.startAndLogIn(kQuietRoomIntervalMs, photos);
    EXPECT_TRUE(login.failure.empty()) << login.failure;
    if (!login.failure.empty())
        return live;
    live.mainArea = restingGeometry(desk, login.mainWindow);
    const unsigned long settings = startLive(desk, live.mainArea);
    EXPECT_NE(settings, 0u) << rig.diagnose();
    if (!settings)
        return live;
    // A region, the settings' first choice, with a title.
    const QRect settingsArea = restingGeometry(desk, settings);
    desk.click(at(settingsArea, kTitleEdit));
    desk.type("Scene walk");
    EXPECT_TRUE(photograph(desk, settings, photos, QStringLiteral("settings.png")));
    desk.click(at(settingsArea, kOkButton));
    EXPECT_NE(desk.waitForWindow(kPickerTitle, kLogWait), 0u) << rig.diagnose();
    // From inside the plain window to the bare desktop, as the first walk drags.
    const QPoint press(20, 8);
    desk.moveTo(press);
    desk.waitUntilStill(QRect(QPoint(0, 0), desk.screenSize()), 5s);
    desk.drag(press, {press + QPoint(400, 225)});
    live.toolbar = playOnTheToolBar(rig, photos);
    if (live.toolbar)
        live.started = waitForText(applicationLog, "LiveLogic::on_sigStartLive bSucc = 1, liveState = 4");
    desk.restPointer();
    return live;
}

// Ends the live from the main window.
void stopLive(ProgramRig& rig, const Live& live)
{
    const size_t beforeStop = applicationLog().size();
    rig.desk().click(at(live.mainArea, kLiveButton));
    EXPECT_NE(waitForText(applicationLog, "LiveLogic::stopLive liveState = 5", beforeStop), std::string::npos)
        << rig.diagnose();
}

// A walk of the scene's windows while live: its start over a plain window.
class ProgramScene : public testing::Test {
protected:
    // The program started and the anchor live from a region (its
    // photographs in the folder of `run`).
    void goLive(const char* run)
    {
        ASSERT_TRUE(rig.failure().empty()) << rig.failure();
        photos = outputDir(run);
        ground = plainWindow(rig.display(), "Picture", QSize(600, 400), 0x2040D0);
        ASSERT_TRUE(ground->isOpen());
        ASSERT_TRUE(rig.place(ground->windowId(), QPoint(0, 0)));
        live = goLiveFromARegion(rig, photos);
        ASSERT_NE(live.started, std::string::npos);
    }

    ProgramRig rig;
    QString photos;
    Live live;
    std::unique_ptr<testsupport::X11PaintedWindow> ground;
};

std::string sceneFile()
{
    return testsupport::readFile(dataFolder() + "/configure/preview.xml");
}

// The rightmost dark column of a picture (typed text), or 0.
int inkRight(const QImage& picture)
{
    int right = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = picture.width() - 1; x > right; --x) {
            if (qGray(picture.pixel(x, y)) < 128) {
                right = x;
                break;
            }
        }
    }
    return right;
}

// Types characters that no key of the keyboard carries (Chinese, as an
// input method hands them over) into the edit that shows them in `shown`,
// each through a spare key mapped to it for its press and release, as
// xdotool types them, on a connection of its own to the display. The key is
// mapped to the next character once the edit's text has grown by this one
// (more than the cursor, which blinks at its end, takes).
void typeCharacters(const X11Desk& desk, const std::string& displayName, const QRect& shown, const QString& text)
{
    Display* display = XOpenDisplay(displayName.c_str());
    ASSERT_NE(display, nullptr);
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* mapping = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
    int spare = 0;
    for (int code = high; code >= low && !spare; --code) {
        bool unused = true;
        for (int i = 0; i < perCode; ++i)
            unused = unused && mapping[(code - low) * perCode + i] == NoSymbol;
        spare = unused ? code : 0;
    }
    XFree(mapping);
    ASSERT_NE(spare, 0) << "no spare key on the keyboard";
    std::vector<KeySym> symbols(size_t(perCode), NoSymbol);
    for (const uint character : text.toUcs4()) {
        const int before = inkRight(desk.grab(shown));
        symbols[0] = symbols[1] = KeySym(0x01000000u | character);  // a Unicode keysym
        XChangeKeyboardMapping(display, spare, perCode, symbols.data(), 1);
        XSync(display, False);
        XTestFakeKeyEvent(display, KeyCode(spare), True, 0);
        XTestFakeKeyEvent(display, KeyCode(spare), False, 0);
        XSync(display, False);
        EXPECT_TRUE(waitUntil([&] { return inkRight(desk.grab(shown)) >= before + 8; }))
            << "a character did not arrive";
    }
    std::fill(symbols.begin(), symbols.end(), KeySym(NoSymbol));
    XChangeKeyboardMapping(display, spare, perCode, symbols.data(), 1);
    XSync(display, False);
    XCloseDisplay(display);
}

// The pixels of `picture` near `colour`, as a mask cut to their bounding
// box; null when there are fewer than `least`.
QImage maskOf(const QImage& picture, const QRect& area, QRgb colour, int tolerance, int least)
{
    QRect box;
    int count = 0;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (near(picture.pixel(x, y), colour, tolerance)) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    }
    if (count < least)
        return QImage();
    QImage mask(box.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < box.height(); ++y) {
        uchar* line = mask.scanLine(y);
        for (int x = 0; x < box.width(); ++x)
            line[x] = near(picture.pixel(box.x() + x, box.y() + y), colour, tolerance) ? 255 : 0;
    }
    return mask;
}

// How different two masks are: the share of the pixels set in either that
// only one of them sets, laid over each other at their top left corners.
double maskDifference(const QImage& a, const QImage& b)
{
    const QSize size = a.size().expandedTo(b.size());
    int either = 0;
    int one = 0;
    const auto set = [](const QImage& mask, int x, int y) {
        return x < mask.width() && y < mask.height() && mask.constScanLine(y)[x] != 0;
    };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool inA = set(a, x, y);
            const bool inB = set(b, x, y);
            either += inA || inB;
            one += inA != inB;
        }
    }
    return either ? double(one) / either : 0.0;
}

// Chooses the family list's row `row`: a click opens the list (photographed
// the first time), the keys go to its first row and down to that one.
void chooseFamily(X11Desk& desk, const QRect& textSettings, int row, const QString& photos, bool photographList)
{
    const QPoint list = at(textSettings, kFamilyList);
    desk.click(list);
    const QPoint below = list + QPoint(0, kBelowFamilyList);
    ASSERT_TRUE(waitUntil([&] { return desk.windowAt(below) != desk.windowAt(list); })) << "the list does not open";
    if (photographList) {
        const QRect around(textSettings.topLeft() - QPoint(8, 8), QSize(textSettings.width() + 16, 360));
        desk.waitUntilStill(around, 5s);
        EXPECT_TRUE(desk.save(around, photos + "/text-settings-families.png"));
    }
    desk.press("Home");
    for (int i = 0; i < row; ++i)
        desk.press("Down");
    desk.press("Return");
    ASSERT_TRUE(waitUntil([&] { return desk.windowAt(below) == desk.windowAt(list); })) << "the list stays open";
}

// A point on the first red pixel of the preview window, or a null point.
QPoint onTheText(X11Desk& desk, unsigned long preview)
{
    const QRect area = desk.geometry(preview);
    const QImage shown = desk.grab(area);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (near(shown.pixel(x, y), kTextRed, 60))
                return area.topLeft() + QPoint(x + 2, y + 2);
        }
    }
    return QPoint();
}

} // namespace

// While live, a text written with 添加文字 in 楷体, then edited to 宋体 and
// to 黑体 through its menu's 编辑: each family draws its own face in the
// preview and in the stream, and the scene file keeps each name chosen.
TEST_F(ProgramScene, TextFamiliesDrawTheirOwnFacesInThePreviewAndTheStream)
{
    ASSERT_NO_FATAL_FAILURE(goLive("fonts"));
    X11Desk& desk = rig.desk();

    // 添加文字: the preview and the new text's settings open.
    desk.click(at(live.mainArea, kTextButton));
    const unsigned long preview = desk.waitForWindow(kPreviewTitle, kLogWait);
    ASSERT_NE(preview, 0u) << rig.diagnose();
    unsigned long textSettings = desk.waitForWindow(kTextSettingsTitle, kLogWait);
    ASSERT_NE(textSettings, 0u) << rig.diagnose();
    QRect textArea = restingGeometry(desk, textSettings);
    desk.click(at(textArea, kTextBox));
    typeCharacters(desk, rig.display(), kTextBoxInside.translated(textArea.topLeft()), QStringLiteral("直播间欢迎你"));
    EXPECT_TRUE(photograph(desk, textSettings, photos, QStringLiteral("text-settings.png")));

    struct Choice {
        int row;
        const char* family;
        const char* name;
    };
    const Choice choices[] = {{4, "楷体", "kai"}, {3, "宋体", "song"}, {2, "黑体", "hei"}};
    std::vector<QImage> previewMasks;
    std::vector<double> streamSeconds;
    const std::string log = applicationLog();
    const double liveStart = lineTime(log, live.started);
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.family);
        if (!textSettings) {
            // The text's own menu: a right click on it, then 编辑.
            const QPoint onText = onTheText(desk, preview);
            ASSERT_FALSE(onText.isNull()) << "no text in the preview";
            const unsigned long previewOnScreen = desk.windowAt(onText);
            desk.click(onText, 3);
            unsigned long menu = 0;
            ASSERT_TRUE(waitUntil([&] {
                menu = desk.windowAt(onText + QPoint(8, 8));
                return menu && menu != previewOnScreen;
            })) << "no layer menu";
            const QRect menuArea = desk.geometry(menu);
            desk.click(QPoint(menuArea.center().x(), menuArea.top() + kFirstMenuItemFromTop));
            textSettings = desk.waitForWindow(kTextSettingsTitle, kLogWait);
            ASSERT_NE(textSettings, 0u) << rig.diagnose();
            textArea = restingGeometry(desk, textSettings);
        }
        chooseFamily(desk, textArea, choice.row, photos, previewMasks.empty());
        EXPECT_TRUE(photograph(desk, textSettings, photos, QStringLiteral("text-settings-%1.png").arg(choice.name)));
        const size_t beforeOk = castkitLog().size();
        desk.click(at(textArea, kTextOk));
        // Kept once the platform's keyword check says the text may be shown.
        const size_t confirmed = waitForText(castkitLog, "PreviewContainer::on_Frames_confirmed", beforeOk);
        ASSERT_NE(confirmed, std::string::npos) << rig.diagnose();
        EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(textSettings); })) << "the text settings stay open";
        textSettings = 0;
        if (previewMasks.empty()) {
            // The anchor drags the text down, off the watermark in the stream's corner.
            const QPoint onText = onTheText(desk, preview);
            ASSERT_FALSE(onText.isNull()) << "no text in the preview";
            desk.drag(onText, {onText + QPoint(0, 40), onText + QPoint(0, 80), onText + QPoint(0, 120)});
        }
        desk.restPointer();
        streamSeconds.push_back(lineTime(castkitLog(), confirmed) - liveStart);
        EXPECT_TRUE(photograph(desk, preview, photos, QStringLiteral("preview-%1.png").arg(choice.name)));
        const QImage shown = desk.grab(desk.geometry(preview));
        previewMasks.push_back(maskOf(shown, shown.rect(), kTextRed, 60, 50));
        EXPECT_FALSE(previewMasks.back().isNull()) << "no text in the preview";
        // Three seconds of the stream in this family.
        EXPECT_FALSE(waitForServerRecording(rig, 0, streamSeconds.back() + 3.0).empty());
    }
    stopLive(rig, live);
    rig.quitThroughTheTray();

    // The scene keeps the name last chosen.
    EXPECT_NE(sceneFile().find("<fontfamily>黑体</fontfamily>"), std::string::npos) << sceneFile();

    // Each family in a face of its own, in the preview and in the stream.
    const std::vector<std::string> files = rig.serverRecordings();
    ASSERT_EQ(files.size(), 1u);
    const testsupport::MediaProbe probe = testsupport::probeMedia(files.front());
    std::vector<QImage> streamMasks;
    for (size_t i = 0; i < std::size(choices); ++i) {
        const std::vector<QImage> frames = recordedFrames(files.front(), probe, streamSeconds[i] + 1.5, 0.5, 2);
        ASSERT_FALSE(frames.empty()) << "no frame at " << streamSeconds[i] + 1.5 << " s";
        frames.back().save(photos + QStringLiteral("/served-%1.png").arg(choices[i].name));
        const QRect textCorner(0, 0, frames.back().width() / 2, frames.back().height() / 2);
        streamMasks.push_back(maskOf(frames.back(), textCorner, kTextRed, 80, 50));
        EXPECT_FALSE(streamMasks.back().isNull()) << "no text in the stream in " << choices[i].family;
    }
    for (size_t i = 0; i < std::size(choices); ++i) {
        for (size_t j = i + 1; j < std::size(choices); ++j) {
            SCOPED_TRACE(std::string(choices[i].family) + " and " + choices[j].family);
            if (!previewMasks[i].isNull() && !previewMasks[j].isNull()) {
                EXPECT_GT(maskDifference(previewMasks[i], previewMasks[j]), 0.25) << "the same face in the preview";
            }
            if (!streamMasks[i].isNull() && !streamMasks[j].isNull()) {
                EXPECT_GT(maskDifference(streamMasks[i], streamMasks[j]), 0.25) << "the same face in the stream";
            }
        }
    }
}

// While live on a desktop without a camera, 添加摄像头, first on the tool bar
// (the preview not open yet), then in the main window: each time the
// preview shows and the camera settings say that there is no camera, and
// their 确定 leaves no camera layer in the preview, in its layer manager or
// in the scene.
TEST_F(ProgramScene, WithoutACameraTheCameraSettingsSaySoAndAddNoLayer)
{
    ASSERT_NO_FATAL_FAILURE(goLive("no-camera"));
    X11Desk& desk = rig.desk();
    ASSERT_NE(live.toolbar, 0u);

    // 添加摄像头 at `button`: the preview and the camera settings with the
    // note; 确定 closes them and leaves no layer. The preview, or 0.
    const auto askForACamera = [&](const QPoint& button, const QString& name) -> unsigned long {
        desk.click(button);
        desk.restPointer();
        const unsigned long preview = desk.waitForWindow(kPreviewTitle, kLogWait);
        EXPECT_NE(preview, 0u) << rig.diagnose();
        const unsigned long cameraSettings = desk.waitForWindow(kCameraSettingsTitle, kLogWait);
        EXPECT_NE(cameraSettings, 0u) << "no word that there is no camera\n" << rig.diagnose();
        if (!preview || !cameraSettings)
            return 0;
        const QRect cameraArea = restingGeometry(desk, cameraSettings);
        EXPECT_TRUE(photograph(desk, cameraSettings, photos, QStringLiteral("camera-settings%1.png").arg(name)));
        EXPECT_GT(pixelsNear(desk.grab(kCameraRow.translated(cameraArea.topLeft())),
                             QRect(QPoint(0, 0), kCameraRow.size()), kNoteRed, 40),
                  40)
            << "no note that there is no camera";
        EXPECT_TRUE(photograph(desk, preview, photos, QStringLiteral("preview-camera-asked%1.png").arg(name)));

        desk.click(at(cameraArea, kCameraOk));
        EXPECT_TRUE(waitUntil([&] { return !desk.isViewable(cameraSettings); })) << "the camera settings stay open";
        desk.restPointer();
        EXPECT_TRUE(photograph(desk, preview, photos, QStringLiteral("preview-after-ok%1.png").arg(name)));
        const QRect previewArea = desk.geometry(preview);
        EXPECT_EQ(pixelsNear(desk.grab(previewArea), QRect(QPoint(0, 0), previewArea.size()), kCameraGrey, 3), 0)
            << "a camera layer without a picture in the preview";
        return preview;
    };

    // The tool bar's, then the preview closed by its close box.
    const unsigned long firstPreview =
        askForACamera(toolbarButton(restingGeometry(desk, live.toolbar), Camera), QStringLiteral("-tool-bar"));
    ASSERT_NE(firstPreview, 0u);
    const QRect firstPreviewArea = restingGeometry(desk, firstPreview);
    desk.click(at(firstPreviewArea, closeBox(firstPreviewArea)));
    ASSERT_TRUE(waitUntil([&] { return !desk.isViewable(firstPreview); })) << "the preview stays open";
    // The main window's.
    const unsigned long preview = askForACamera(at(live.mainArea, kCameraButton), QString());
    ASSERT_NE(preview, 0u);
    const QRect previewArea = desk.geometry(preview);

    // The layer manager, from the desktop layer's menu: the desktop alone.
    ASSERT_NO_FATAL_FAILURE(visitLayerManager(rig, preview, previewArea, photos));

    stopLive(rig, live);
    rig.quitThroughTheTray();
    // The scene saved holds no camera layer.
    const std::string scene = sceneFile();
    EXPECT_NE(scene.find("<layersnum>"), std::string::npos) << scene;
    EXPECT_EQ(scene.find("<type>3</type>"), std::string::npos) << scene;
}
