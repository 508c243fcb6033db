// The composition layers and their items: pictures, text lines, naming (in
// English and in the program's Chinese), binding through the container, and
// the pictures sent to the GUI thread.
#include "cmcameralayer.h"
#include "cmgamepiclayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "framecanvas.h"
#include "previewlogic.h"
#include "pubfunc.h"
#include "scenedocument.h"
#include "scenemix.h"
#include "scenepictures.h"
#include "scenetestsupport.h"
#include "tempdir.h"

#include "qtwait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

using namespace scenetest;

namespace {

// The alpha byte is 0xFF because the camera test compares a whole QRgb value, and an opaque pixel
// reads back with that alpha.
constexpr QRgb kYellow = 0xFFFFFF00;

// Gives a test its own engine with a 1280x720 output, so layer names, z orders and counts start
// from the default scene again. That scene already holds one layer, the game picture, which is why
// an added layer's item is found at index 1.
class LayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<Scenemix>();
        engine->init(25);
        engine->setOutputSize(1280, 720);
    }
    void TearDown() override
    {
        // The containers and items local to a test are already gone when this runs. A test that
        // calls uninit itself has to call init again, so that this call finds a running engine.
        engine->uninit();
        engine.reset();
    }
    // Looked up at each call and not kept, because a test may restart the engine in between.
    SceneDocument* scene() { return engine->logic()->scene(); }
    void pushDesktop(const std::vector<char>& frame, int width, int height)
    {
        // The frame is pushed from a second thread, while join holds the test's own thread, the
        // GUI thread, until the push has returned. The frame can therefore be captured by
        // reference, and no GUI event is handled during the push.
        std::thread sender(
            [&] { engine->pushDesktopFrame(frame.data(), static_cast<unsigned>(frame.size()), width, height, 1); });
        sender.join();
    }
    void pushCamera(const std::vector<char>& frame, int width, int height)
    {
        std::thread timer(
            [&] { engine->pushCameraFrame(frame.data(), static_cast<unsigned>(frame.size()), width, height, 1); });
        timer.join();
    }

    std::unique_ptr<Scenemix> engine;
};

TEST(LayerCanvasRect, TextIsWidenedBy30)
{
    // A canvas without pixels is enough: paint still works out the rectangle that canvasRect
    // returns, so paint has to run before it is read.
    FrameCanvas none(nullptr, 0, 0, 0);
    CMTextLayer text;
    text.setGeometry(QRectF(10, 10, 160, 90));
    text.paint(none, 1280.0 / 746.0, 720.0 / 420.0);
    // The preview rectangle is scaled by 1280/746 and 720/420 and cut to whole pixels: 10 gives
    // 17.2 and so 17, 160 gives 274.5 and so 274, 90 gives 154.3 and so 154. The text's width is
    // then 274 + 30 = 304, while the picture below keeps 274.
    EXPECT_EQ(text.canvasRect(), QRectF(17, 17, 304, 154));
    ScenePictures pictures;
    CMPicLayer picture(pictures);
    picture.setGeometry(QRectF(10, 10, 160, 90));
    picture.paint(none, 1280.0 / 746.0, 720.0 / 420.0);
    EXPECT_EQ(picture.canvasRect(), QRectF(17, 17, 274, 154));
}

TEST(TextLayer, LinesBreakAtParagraphSeparatorsAndLineBreaks)
{
    // Two separators in a row enclose an empty paragraph, which must survive as an empty line or
    // the text below it would move up.
    EXPECT_EQ(CMTextLayer::splitLines(QStringLiteral("a\u2029\u2029b")), QStringList({"a", "", "b"}));
    EXPECT_EQ(CMTextLayer::splitLines(QStringLiteral("a\nb")), QStringList({"a", "b"}));
    CMTextLayer layer;
    layer.setText(QStringLiteral("one\u2029two"));
    EXPECT_EQ(layer.lines(), QStringList({"one", "two"}));
    EXPECT_GT(CMTextLayer::measureLineHeight(QFont()), 0);
}

TEST(PictureLayer, LargePicturesAreFittedInto1280x720)
{
    testsupport::TempDir dir;
    ScenePictures pictures;
    struct Case {
        QSize file;
        QSize kept;
    };
    // The picture is scaled with its proportions kept, by the tighter of the two limits. 1280x800
    // is too high by 720/800 = 0.9, so its width shrinks as well, to 1152. A picture of exactly
    // 1280x720 stays as it is.
    const Case cases[] = {{{1920, 1080}, {1280, 720}}, {{1280, 800}, {1152, 720}}, {{1280, 720}, {1280, 720}}};
    for (const Case& c : cases) {
        QImage image(c.file, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // The rounds reuse one path and one ScenePictures, so a picture remembered by its path
        // alone would show up here: the second round would still report 1280x720 instead of
        // 1152x720.
        const QString path = QString::fromStdString(dir.file("p.png"));
        ASSERT_TRUE(image.save(path));
        CMPicLayer layer(pictures);
        layer.setPath(path);
        ASSERT_TRUE(waitForPictures(pictures));
        EXPECT_EQ(layer.pictureSize(), c.kept) << c.file.width() << "x" << c.file.height();
        EXPECT_EQ(layer.filePath(), path);
    }
    CMPicLayer missing(pictures);
    missing.setPath(QString::fromStdString(dir.file("none.png")));
    // The wait also ends successfully for a file that does not exist; the failure shows in
    // hasPicture alone.
    ASSERT_TRUE(waitForPictures(pictures));
    EXPECT_FALSE(missing.hasPicture());
}

TEST(PictureLayer, ResourcePictureIsCopiedIntoTheCacheOnce)
{
    const QString resource = QStringLiteral(":/theme/preview/tavix_watermark.png");
    // The cached file is named after the MD5 of the resource's path, not of its contents, followed
    // by "01".
    const QByteArray digest = QCryptographicHash::hash(resource.toLatin1(), QCryptographicHash::Md5);
    const QString cached = QString::fromStdWString(pubfunc::getAppCacheDirPath()) + "/" +
                           QString::fromLatin1(digest.toHex()) + "01";
    // A copy left by an earlier run would hide whether the first load creates one.
    QFile::remove(cached);
    ScenePictures pictures;
    CMPicLayer first(pictures);
    first.setPath(resource);
    ASSERT_TRUE(waitForPictures(pictures));
    EXPECT_TRUE(first.hasPicture());
    EXPECT_EQ(first.filePath(), cached);
    ASSERT_TRUE(QFile::exists(cached));
    // The copy must not be readable by the group or by others.
    EXPECT_EQ(QFile::permissions(cached) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // A second load finds the copy and leaves it as it is.
    {
        // Four bytes that are no picture replace the copy, so a second copying would be noticed.
        // The inner scope closes the file and so writes the bytes out before the next layer looks
        // at it.
        QFile marker(cached);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write("kept");
    }
    CMPicLayer second(pictures);
    second.setPath(resource);
    QFile check(cached);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("kept"));

    // A link planted at the name is replaced by the copy, not written through.
    testsupport::TempDir elsewhere;
    const QString outside = QString::fromStdString(elsewhere.file("planted.png"));
    ASSERT_TRUE(QFile::remove(cached));
    // The arguments are the target and then the link's name. The target does not exist, so writing
    // through the link would create it, which the last check of this test would catch. The old
    // copy has to go first, since a link cannot be made over an existing file.
    ASSERT_TRUE(QFile::link(outside, cached));
    CMPicLayer third(pictures);
    third.setPath(resource);
    ASSERT_TRUE(waitForPictures(pictures));
    EXPECT_TRUE(third.hasPicture());
    EXPECT_FALSE(QFileInfo(cached).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(outside));
}

// The engine loads the install folder's translation: the names a Chinese
// user sees, numbered on from the translated names as from the English ones.
TEST_F(LayersTest, NewLayersAreNamedInTheProgramsChinese)
{
    // Naming does not need a loadable picture, so a path without a file will do. The empty last
    // argument asks the engine for a name.
    const QString none = QStringLiteral("/nonexistent.png");
    const auto picture = [&] {
        return scene()->addImageLayer(none, true, {}, true, QSize(10, 10), 100, QString())->name();
    };
    const auto text = [&] {
        return scene()->addTextLayer(QFont(), Qt::red, QStringLiteral("x"), {}, true, QString())->name();
    };
    struct Case {
        QString name;
        const char* chinese;
    };
    // Elements in braces are evaluated from left to right, so the calls add their layers in the
    // order written here and the numbers follow it. Pictures and texts are counted separately: the
    // first text is 1 although two pictures exist.
    const Case cases[] = {
        {scene()->layers().front()->name(), "游戏画面"},  // the default scene's
        {picture(), "图片 1"},
        {picture(), "图片 2"},
        {text(), "文字 1"},
        {text(), "文字 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, QString::fromUtf8(c.chinese));
}

TEST_F(LayersTest, NewLayersAreNamedAfterTheLargestNumber)
{
    const QString none = QStringLiteral("/nonexistent.png");
    scene()->addImageLayer(none, true, {}, true, QSize(10, 10), 100, QStringLiteral("pic 1"));
    scene()->addImageLayer(none, true, {}, true, QSize(10, 10), 100, QStringLiteral("pic 3"));
    scene()->addImageLayer(none, true, {}, true, QSize(10, 10), 100, QStringLiteral("pic x"));
    scene()->addImageLayer(none, true, {}, true, QSize(10, 10), 100, QStringLiteral("pic 07"));
    // The number becomes 4, one more than that of "pic 3". "pic x" carries no number, and "pic 07"
    // is not taken for 7, which would have led to 8. The gap at 2 is not filled.
    CMPicLayer* unnamed = scene()->addImageLayer(none, true, {}, true, QSize(10, 10), 100, QString());
    // In whichever language the engine's translation gives.
    const auto named = [](const char* source) { return QCoreApplication::translate("PreviewCombineLogic", source); };
    EXPECT_EQ(unnamed->name(), named("pic %1").arg(4));
    CMTextLayer* text = scene()->addTextLayer(QFont(), Qt::red, QStringLiteral("x"), {}, true, QString());
    EXPECT_EQ(text->name(), named("text %1").arg(1));
    // The default scene's game layer.
    EXPECT_EQ(scene()->layers().front()->name(), named("gamepic"));
    // z order is the list size before the new layer was appended.
    EXPECT_EQ(scene()->layers().front()->zOrder(), -1);
    // Both values are one less than the number of layers already present: 0 - 1 = -1 for the game
    // layer, and 5 - 1 = 4 for this one, which follows the game layer and four pictures.
    EXPECT_EQ(unnamed->zOrder(), 4);
}

TEST_F(LayersTest, LoadUIBindsAnItemToEveryLiveLayer)
{
    // Restarting the engine must leave a single default layer, not a second one beside the first.
    engine->uninit();
    engine->init(25);
    EXPECT_EQ(scene()->layers().size(), 1u);
    CMTextLayer* text = scene()->addTextLayer(QFont(), Qt::red, QStringLiteral("x"), {}, true, QString());
    // A value the layer would not get by itself, so that finding 7 on the item shows it was taken
    // from the layer.
    text->setZOrder(7);
    TestContainer container;
    int relayouts = 0;
    QObject::connect(scene(), &SceneDocument::sigRelayoutAll, [&] { ++relayouts; });
    EXPECT_TRUE(scene()->loadUI(&container));
    // One relayout for the whole scene, not one for each of the two bound layers.
    EXPECT_EQ(relayouts, 1);
    ASSERT_EQ(container.items.size(), 2u);
    EXPECT_EQ(container.items[0]->layerType(), CMLayer::TypeGame);
    EXPECT_EQ(container.items[1]->zValue, 7.0);
    EXPECT_EQ(text->item(), container.items[1].get());
    // The item's geometry reaches the layer.
    Q_EMIT container.items[1]->sigResized(QRectF(20, 30, 100, 40));
    EXPECT_EQ(text->geometry(), QRectF(20, 30, 100, 40));
    // A deleted item leaves the layer without one.
    container.items[1].reset();
    EXPECT_EQ(text->item(), nullptr);
    EXPECT_FALSE(scene()->loadUI(nullptr));
}

TEST_F(LayersTest, GamePreviewPicturesAreCoalesced)
{
    TestContainer container;
    scene()->loadUI(&container);
    ASSERT_EQ(container.items.size(), 1u);
    TestLayerItem* item = container.items[0].get();
    // Thirty frames while the GUI thread is busy: one picture reaches the item, the last.
    for (int i = 0; i < 30; ++i)
        pushDesktop(solidFrame(320, 180, qRgb(i, 0, 0)), 320, 180);
    testsupport::runEventsFor(30);
    EXPECT_EQ(item->imageCount, 1);
    ASSERT_FALSE(item->lastImage.isNull());
    // A 16:9 frame on a 16:9 output: the game layer is the whole preview.
    EXPECT_EQ(item->lastImage.size(), QSize(746, 420));
    EXPECT_EQ(qRed(item->lastImage.pixel(10, 10)), 29);

    // Hidden: nothing more is sent.
    scene()->stopPreview();
    pushDesktop(solidFrame(320, 180, qRgb(50, 0, 0)), 320, 180);
    testsupport::runEventsFor(30);
    EXPECT_EQ(item->imageCount, 1);
}

TEST_F(LayersTest, CameraPreviewFollowsTheCameraState)
{
    CMCameraLayer* camera = scene()->addCameraLayer(QPoint(10, 10), true, QSize(160, 120), 100,
                                                    QStringLiteral("cam"), QSize(64, 48), QStringLiteral("c"),
                                                    false, 0x00FF00, 0.05f, 0.8f);
    TestContainer container;
    scene()->loadUI(&container);
    TestLayerItem* item = container.items[1].get();
    EXPECT_EQ(item->layerType(), CMLayer::TypeCamera);
    engine->setCameraOpenStatus(true);
    EXPECT_TRUE(camera->isCameraOpen());

    // Hidden preview: the frame is stored but nothing is posted.
    scene()->stopPreview();
    // Binding the item and opening the camera may already have given it pictures, so the checks
    // compare with the count at this point and not with zero.
    const int before = item->pictureCount;
    pushCamera(solidFrame(64, 48, kYellow), 64, 48);
    testsupport::runEventsFor(30);
    EXPECT_EQ(item->pictureCount, before);

    // Shown: the item gets the scaled camera picture.
    scene()->startPreview();
    pushCamera(solidFrame(64, 48, kYellow), 64, 48);
    ASSERT_TRUE(testsupport::waitFor([&] { return item->pictureCount > before; }, 2000));
    EXPECT_EQ(item->lastPicture.size(), QSize(160, 120));
    EXPECT_EQ(item->lastPicture.pixel(80, 60), kYellow);

    // Reported closed: the no-camera picture (a null picture), frames or not.
    engine->setCameraOpenStatus(false);
    // Checked without running events first: the null picture has reached the item by the time
    // setCameraOpenStatus returns.
    EXPECT_TRUE(item->lastPicture.isNull());
    pushCamera(solidFrame(64, 48, kYellow), 64, 48);
    testsupport::runEventsFor(30);
    EXPECT_TRUE(item->lastPicture.isNull());
}

TEST_F(LayersTest, CameraParameterChangesRestartTheCameraOnlyWhenNeeded)
{
    // The has_slots base disconnects the slots when this local object is destroyed, so stopping
    // the engine in TearDown cannot call into it.
    struct Requests : sigslot::has_slots {
        int starts = 0;
        int stops = 0;
        void onStart(const std::wstring&, tagSIZE, tagSIZE, int, bool) { ++starts; }
        void onStop() { ++stops; }
    } requests;
    engine->sigStartCamera.connect(&requests, &Requests::onStart);
    engine->sigStopCamera.connect(&requests, &Requests::onStop);
    CMCameraLayer* camera = scene()->addCameraLayer(QPoint(10, 10), true, QSize(160, 120), 100,
                                                    QStringLiteral("cam"), QSize(640, 480), {}, false, 0x00FF00,
                                                    0.05f, 0.8f);
    // Adding the layer already asks for the camera once; the counts below build on this start.
    EXPECT_EQ(requests.starts, 1);
    engine->setCameraOpenStatus(true);
    CameraParam same = camera->cameraParam();
    camera->onCameraParamChanged(same);
    EXPECT_EQ(requests.starts, 1);
    CameraParam larger = same;
    larger.deviceWidth = 1280;
    larger.deviceHeight = 720;
    // The stops so far are of no interest, so the later checks count from here. A new device size
    // costs one stop and one start, while the unchanged parameters above cost neither.
    const int stops = requests.stops;
    camera->onCameraParamChanged(larger);
    EXPECT_EQ(requests.stops, stops + 1);
    EXPECT_EQ(requests.starts, 2);
    // Deleting the layer stops the camera.
    camera->markDeleted();
    EXPECT_EQ(requests.stops, stops + 2);
}

} // namespace
