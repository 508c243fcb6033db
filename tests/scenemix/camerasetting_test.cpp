// The camera settings inside the engine, over the camera engine with the
// synthetic camera source (answering the scene's camera queries as the
// broadcast facade does): the preselected size per camera, each size once,
// every choice sent to the layer at once, OK keeping and Cancel restoring;
// and, with no camera at all, a window that says so and adds no layer.
// Offscreen, and on Xvfb for the screenshots.
#include "camerasettingwindow.h"
#include "cmlayer.h"
#include "ccameracapture.h"
#include "dialogtestsupport.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "qtwait.h"
#include "sceneinput.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "screenshot.h"
#include "syntheticcamera.h"
#include "uibuttoncontrol.h"
#include "uicomboboxcontrol.h"
#include "uilabelcontrol.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace scenetest;
using lensgrab::CameraPixelFormat;
using lensgrabtest::mode;
using viewkittest::SceneInput;

namespace {

// Answers the scene's camera queries from the camera engine.
class CameraQueries : public sigslot::has_slots {
public:
    // Keeps only a reference to the camera engine, so the camera has to outlive this object. The
    // signals belong to the scene engine, and the sigslot base class drops the connections when
    // this object is destroyed.
    CameraQueries(KxVelvane::IScenemix& engine, KxVelvane::ILensgrab& camera)
        : m_camera(camera)
    {
        engine.sigGetCameraDevices.connect(this, &CameraQueries::onDevices);
        engine.sigGetCameraSizes.connect(this, &CameraQueries::onSizes);
    }
    // The signal passes the caller's own vector by reference. The slot runs within the emit, so
    // the names are there as soon as the emit returns.
    void onDevices(std::vector<std::wstring>& names) { m_camera.getVideoDevices(names); }
    void onSizes(std::wstring device, std::vector<tagSIZE>& sizes) { m_camera.getOutputSize(device, sizes); }

private:
    KxVelvane::ILensgrab& m_camera;
};

// Each test starts with the settings window already open on the saved camera layer. The tests
// change the choice through the window and read the result from the layer's cameraParam().
class CameraSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // cam A offers 640x480 in two pixel formats to exercise the merging of equal sizes. In
        // each device the size the tests expect to be preselected is the last one: 320x240,
        // 640x360 and 1920x1080.
        camera = std::make_unique<CCameraCapture>(std::make_unique<lensgrabtest::SyntheticCamera>(
            std::vector<lensgrabtest::SyntheticDevice>{
                {L"cam A", "a",
                 {mode(CameraPixelFormat::Yuyv, 1280, 720), mode(CameraPixelFormat::Yuyv, 640, 480),
                  mode(CameraPixelFormat::Mjpeg, 640, 480), mode(CameraPixelFormat::Yuyv, 320, 240)}},
                {L"cam B", "b", {mode(CameraPixelFormat::Yuyv, 1280, 720), mode(CameraPixelFormat::Yuyv, 640, 360)}},
                {L"cam C", "c", {mode(CameraPixelFormat::Mjpeg, 1920, 1080)}},
            }));
        // Has to be on disk before the scene starts. Layer 1 is saved with cam A at 1280x720,
        // which is neither cam A's preselected size nor another camera's, so a restored setting
        // can be told from a fresh choice.
        writeSceneFile("<config><layers>"
                       "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size>"
                       "<combine>1</combine><name>gamepic</name></layer0>"
                       "<layer1><type>3</type><alpha>100</alpha><pos>400,200</pos><size>160,90</size>"
                       "<combine>1</combine><name>cam</name><device>cam A</device><devicewidth>1280</devicewidth>"
                       "<deviceheight>720</deviceheight><keyColor>65280</keyColor><sensitivity>0.05</sensitivity>"
                       "<blend>0.8</blend></layer1>"
                       "<layersnum>2</layersnum></layers></config>");
        engine = std::make_unique<Scenemix>();
        // Connected before startScene, so that a camera query raised while the scene loads already
        // finds its answer.
        queries = std::make_unique<CameraQueries>(*engine, *camera);
        container = startScene(*engine, hostWindow, 1280, 720, 2);
        ASSERT_NE(container, nullptr);
        // Index 1 is <layer1> of the scene file. The cast gives null when a different kind of
        // layer is found there, and the assertion then ends the test before the window is opened.
        layer = qobject_cast<CameraLayer*>(container->layers()[1]);
        ASSERT_NE(layer, nullptr);
        container->on_editLayer(layer);
        window = shownWindow<CameraSettingWindow>();
        ASSERT_NE(window, nullptr);
        // Found by object name. These plain pointers belong to the window and are good only as
        // long as it exists.
        cameras = window->findChild<UIComboBoxControl*>(QStringLiteral("cameraCombobox"));
        sizes = window->findChild<UIComboBoxControl*>(QStringLiteral("cameraSizeCombobox"));
        ASSERT_TRUE(cameras && sizes);
        input = std::make_unique<SceneInput>(*window->scene());
    }
    // Also runs when an assertion in SetUp failed, so it relies only on the engine having been
    // created. The input goes first because it works on the window's scene, and the queries stay
    // connected until the engine has shut down. Objects released with deleteLater() would
    // otherwise wait for an event loop, so their deletion is forced at the end.
    void TearDown() override
    {
        input.reset();
        engine->uninit();
        queries.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList sizeTexts() const
    {
        QStringList texts;
        for (int row = 0; row < sizes->model()->rowCount(); ++row)
            texts << sizes->model()->item(row)->text();
        return texts;
    }
    void click(const char* name)
    {
        input->click(SceneInput::centreOf(window->findChild<UIButtonControl*>(QString::fromLatin1(name))));
    }

    // Members are destroyed in reverse order: the queries go before the engine and the camera they
    // are tied to, and the engine before the host window.
    std::unique_ptr<CCameraCapture> camera;
    PreviewHostWindow hostWindow;
    std::unique_ptr<Scenemix> engine;
    std::unique_ptr<CameraQueries> queries;
    PreviewContainer* container = nullptr;
    CameraLayer* layer = nullptr;
    // Becomes null by itself once the window is deleted, which lets a test ask about the window
    // after closing it.
    QPointer<CameraSettingWindow> window;
    UIComboBoxControl* cameras = nullptr;
    UIComboBoxControl* sizes = nullptr;
    std::unique_ptr<SceneInput> input;
};

TEST_F(CameraSettingTest, TheLayersCameraFirstThenEachCamerasPreferredSize)
{
    EXPECT_EQ(cameras->currentText(), QStringLiteral("cam A"));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("1280X720"));  // the layer's own
    // 640x480 comes in two formats and is listed once.
    EXPECT_EQ(sizeTexts(), (QStringList{"1280X720", "640X480", "320X240"}));
    // Only a real X display gives a picture worth keeping. The 200 ms of events let the window be
    // painted first.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        testsupport::runEventsFor(200);
        viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("camerasetting.png"));
    }

    struct Case {
        int row;
        const char* camera;
        const char* preselected;
    };
    // cam A comes last because it is already the current row. Returning to it must give the
    // preselected 320X240, not the 1280X720 saved in the layer, which shows that the saved size
    // counts only when the window opens.
    const Case cases[] = {{1, "cam B", "640X360"}, {2, "cam C", "1920X1080"}, {0, "cam A", "320X240"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        chooseInList(cameras, c.row);
        EXPECT_EQ(cameras->currentText(), QLatin1String(c.camera));
        EXPECT_EQ(sizes->currentText(), QLatin1String(c.preselected));
        // Sent to the layer at once.
        EXPECT_EQ(layer->cameraParam().device, QString::fromLatin1(c.camera).toStdWString());
        EXPECT_EQ(QStringLiteral("%1X%2").arg(layer->cameraParam().deviceWidth).arg(layer->cameraParam().deviceHeight),
                  QLatin1String(c.preselected));
    }
}

TEST_F(CameraSettingTest, CancelHandsTheSavedCameraBackAndOkKeepsTheChoice)
{
    // Row 0 of cam B's sizes is 1280X720, the same numbers as the saved size, so here it is the
    // device name that proves the restore.
    chooseInList(cameras, 1);
    chooseInList(sizes, 0);
    EXPECT_EQ(layer->cameraParam().device, L"cam B");
    click("cancelButton");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome will do: the window was deleted, or it still exists but is hidden.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(layer->cameraParam().device, L"cam A");
    EXPECT_EQ(layer->cameraParam().deviceWidth, 1280);
    EXPECT_EQ(layer->cameraParam().deviceHeight, 720);

    // Editing again opens a new window, so the list pointer and the input made for the first one
    // are replaced before use.
    container->on_editLayer(layer);
    window = shownWindow<CameraSettingWindow>();
    ASSERT_NE(window, nullptr);
    cameras = window->findChild<UIComboBoxControl*>(QStringLiteral("cameraCombobox"));
    input = std::make_unique<SceneInput>(*window->scene());
    // No size is chosen this time, so OK has to keep the preselected 640X360.
    chooseInList(cameras, 1);
    click("okButton");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(layer->cameraParam().device, L"cam B");
    EXPECT_EQ(layer->cameraParam().deviceWidth, 640);
    EXPECT_EQ(layer->cameraParam().deviceHeight, 360);
}

// The rows as built from the layout: 15 pixels below the camera row, 20
// below the size row, and a button row 32 high whose buttons fit inside
// the window's margins.
TEST_F(CameraSettingTest, RowsKeepTheirSpacingAndTheButtonRowItsHeight)
{
    const auto rowWidget = [&](const char* child) {
        return window->findChild<UIControl*>(QString::fromLatin1(child))->parentWidget();
    };
    // Scene coordinates make rows comparable whatever their parents are.
    const auto rowOf = [&](const char* child) { return rowWidget(child)->sceneBoundingRect(); };
    struct Case {
        const char* above;
        const char* below;
        qreal gap;
    };
    const Case cases[] = {{"cameraCombobox", "cameraSizeCombobox", 15}, {"cameraSizeCombobox", "okButton", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        // QRectF's bottom() is top plus height, without QRect's off-by-one, so the difference is
        // exactly the gap.
        EXPECT_EQ(rowOf(c.below).top() - rowOf(c.above).bottom(), c.gap);
    }
    EXPECT_EQ(rowOf("okButton").height(), 32);
    // Inside the margins of 18 of the window's body.
    const QRectF content = rowWidget("okButton")->parentWidget()->sceneBoundingRect().adjusted(18, 18, -18, -18);
    for (const char* name : {"cancelButton", "okButton"}) {
        SCOPED_TRACE(name);
        const QRectF button = window->findChild<UIButtonControl*>(QString::fromLatin1(name))->sceneBoundingRect();
        EXPECT_EQ(button.height(), 32);
        // Shared edges count as contained, so a button may lie flush against the margin.
        EXPECT_TRUE(content.contains(button));
    }
}

// No camera engine answers, as on a machine without a camera: the window
// says so in the camera list's place, and neither OK nor Cancel leaves a
// camera layer in the preview, the composition or the layer manager.
TEST(CameraSettingNoCameraTest, TheWindowSaysSoAndOkAddsNoLayer)
{
    writeSceneFile(nullptr);
    PreviewHostWindow hostWindow;
    // Nothing is connected to this engine's camera signals, so the lists passed with its queries
    // come back as they were sent.
    Scenemix engine;
    PreviewContainer* container = startScene(engine, hostWindow, 1280, 720, 1);
    ASSERT_NE(container, nullptr);
    // Counts camera layers in the preview and in the scene's rows. It looks afresh on each call,
    // and each matching row adds one because the comparison converts to 0 or 1.
    const auto cameraLayers = [&] {
        int composed = 0;
        for (const LayerRowData& row : engine.logic()->scene()->layerRows())
            composed += row.type == CMLayer::TypeCamera;
        return std::make_pair(container->countLayersOfType(CMLayer::TypeCamera), composed);
    };
    for (const char* answer : {"okButton", "cancelButton"}) {
        SCOPED_TRACE(answer);
        engine.addCameraLayer();
        QPointer<CameraSettingWindow> window = shownWindow<CameraSettingWindow>();
        ASSERT_NE(window, nullptr);
        // A missing label fails the two checks below without a null access, and the round still
        // goes on to its click.
        auto* note = window->findChild<UILabelControl*>(QStringLiteral("noCameraLabel"));
        EXPECT_TRUE(note && note->isVisible()) << "no note that there is no camera";
        EXPECT_EQ(note ? note->text() : QString(), QStringLiteral("未检测到摄像头"));
        EXPECT_FALSE(window->findChild<UIComboBoxControl*>(QStringLiteral("cameraCombobox"))->isVisible());
        EXPECT_FALSE(window->findChild<UIComboBoxControl*>(QStringLiteral("cameraSizeCombobox"))->isEnabled());
        // Compared as a std::string because == on two char pointers would compare addresses. One
        // screenshot is enough for both rounds.
        if (QGuiApplication::platformName() == QLatin1String("xcb") && answer == std::string("okButton")) {
            testsupport::runEventsFor(200);
            viewkittest::saveScreenshot(viewkittest::aroundWindow(window),
                                        QStringLiteral("camerasetting-nocamera.png"));
        }
        SceneInput input(*window->scene());
        input.click(SceneInput::centreOf(window->findChild<UIButtonControl*>(QString::fromLatin1(answer))));
        // Finishes off the closed window before the next round looks for the one it opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_EQ(cameraLayers(), std::make_pair(0, 0));
    }
    engine.uninit();
}

} // namespace
