// Frames in, composed frames out: the composition and its output thread
// with real layers, frames pushed from other threads as the capture engines
// push them.
#include "cmbasiclayer.h"
#include "cmcameralayer.h"
#include "cmgamepiclayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "logtail.h"
#include "polluntil.h"
#include "previewcenterdata.h"
#include "previewcombinelogic.h"
#include "previewlogic.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "scenepictures.h"
#include "scenetestsupport.h"
#include "tempdir.h"
#include "threadnames.h"
#include "watermarkblend.h"

#include "qtwait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

using namespace scenetest;

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kNavy = 0xFF000040;
constexpr int kWaitMs = 5000;

// A desktop frame lent for keeping, as the desktop capture lends its
// buffers: once given back, the buffer is filled anew at once, as the
// capture's next copy would fill it, so a read after the give-back shows.
class KeepableFrame final : public KxVelvane::FrameLease {
public:
    KeepableFrame(std::vector<char> pixels, int width, int height)
        : m_pixels(std::move(pixels)), m_width(width), m_height(height)
    {
    }

    bool keep() override
    {
        if (m_kept.exchange(true))
            return false;
        ++m_keeps;
        return true;
    }
    void giveBack() override
    {
        std::fill(m_pixels.begin(), m_pixels.end(), static_cast<char>(0x5A));
        m_kept = false;
        // Last: a test that saw it may let the frame go.
        ++m_givenBack;
    }

    const char* data() const { return m_pixels.data(); }
    unsigned size() const { return static_cast<unsigned>(m_pixels.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int keeps() const { return m_keeps.load(); }
    int givenBack() const { return m_givenBack.load(); }

private:
    std::vector<char> m_pixels;
    const int m_width;
    const int m_height;
    std::atomic<bool> m_kept{false};
    std::atomic<int> m_keeps{0};
    std::atomic<int> m_givenBack{0};
};

// A picture of one colour saved as a PNG in `dir`, for a picture layer; its
// path, or empty when it could not be saved.
QString savedPicture(const testsupport::TempDir& dir, const char* name, QSize size, QImage::Format format, QRgb colour)
{
    QImage picture(size, format);
    picture.fill(colour);
    const QString path = QString::fromStdString(dir.file(name));
    return picture.save(path) ? path : QString();
}

class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test from the default scene, not from what the last one saved.
        writeSceneFile(nullptr);
        engine = std::make_unique<Scenemix>();
        collector = std::make_unique<FrameCollector>(*engine);
    }
    void TearDown() override
    {
        collector->release();
        engine->uninit();
        collector.reset();
        engine.reset();
    }

    void start(int width, int height)
    {
        engine->init(25);
        engine->setOutputSize(width, height);
    }
    SceneDocument* scene() { return engine->logic()->scene(); }

    // As desktop capture's send thread does.
    void pushDesktop(const std::vector<char>& frame, int width, int height, unsigned long timestampMs)
    {
        std::thread sender([&] {
            engine->pushDesktopFrame(frame.data(), static_cast<unsigned>(frame.size()), width, height, timestampMs);
        });
        sender.join();
    }
    // As the multimedia timer thread does.
    void pushCamera(const std::vector<char>& frame, int width, int height)
    {
        std::thread timer([&] {
            engine->pushCameraFrame(frame.data(), static_cast<unsigned>(frame.size()), width, height, 0);
        });
        timer.join();
    }
    // As desktop capture's send thread lends a frame it lets keep.
    void pushKeepable(KeepableFrame& frame, unsigned long timestampMs)
    {
        std::thread sender([&] {
            engine->pushKeepableDesktopFrame(frame.data(), frame.size(), frame.width(), frame.height(), timestampMs,
                                             frame);
        });
        sender.join();
    }
    ComposedFrame composeKeepable(KeepableFrame& frame, unsigned long timestampMs = 1)
    {
        const size_t before = collector->count();
        pushKeepable(frame, timestampMs);
        EXPECT_TRUE(collector->waitForFrames(before + 1, kWaitMs));
        auto frames = collector->frames();
        return frames.empty() ? ComposedFrame{} : frames.back();
    }
    ComposedFrame composeOne(const std::vector<char>& frame, int width, int height, unsigned long timestampMs = 1)
    {
        const size_t before = collector->count();
        pushDesktop(frame, width, height, timestampMs);
        EXPECT_TRUE(collector->waitForFrames(before + 1, kWaitMs));
        auto frames = collector->frames();
        return frames.empty() ? ComposedFrame{} : frames.back();
    }

    std::unique_ptr<Scenemix> engine;
    std::unique_ptr<FrameCollector> collector;
};

// The library's watermark as the output thread scales it for a canvas height.
QImage scaledWatermark(int canvasHeight)
{
    const QImage source = QImage(QStringLiteral(":/theme/preview/tavix_watermark.png")).convertToFormat(QImage::Format_ARGB32);
    return source
        .scaled(watermarkblend::scaledSize(source.size(), canvasHeight), Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// A scaled picture of one colour: libyuv's horizontal filter may lose up to two levels.
constexpr int kScaledTolerance = 2;

// Every watermark pixel over a canvas whose colour is the one at `probe`.
void expectWatermarkOver(const QImage& frame, const QPoint& probe)
{
    const QRgb under = frame.pixel(probe);
    const QImage mark = scaledWatermark(frame.height());
    ASSERT_FALSE(mark.isNull());
    int mismatches = 0;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) {
            const QRgb s = mark.pixel(x, y);
            const unsigned a = static_cast<unsigned>(qAlpha(s));
            const QRgb expected = qRgb(watermarkblend::blendByte(qRed(s), a, qRed(under)),
                                       watermarkblend::blendByte(qGreen(s), a, qGreen(under)),
                                       watermarkblend::blendByte(qBlue(s), a, qBlue(under)));
            if (frame.pixel(x, y) != expected)
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Right of and below the watermark the canvas is untouched.
    EXPECT_EQ(frame.pixel(mark.width() + 1, 5), under);
    EXPECT_EQ(frame.pixel(5, mark.height() + 1), under);
}

TEST_F(ComposeTest, DesktopFrameFillsTheGameLayerAndCarriesTheWatermark)
{
    start(1280, 720);
    const ComposedFrame out = composeOne(splitFrame(1920, 1080, kRed, kBlue), 1920, 1080, 4242);
    ASSERT_FALSE(out.image.isNull());
    EXPECT_EQ(out.image.size(), QSize(1280, 720));
    EXPECT_EQ(out.size.width, 1280.0f);
    EXPECT_EQ(out.size.height, 720.0f);
    EXPECT_EQ(out.bytesPerLine, 1280u * 4u);
    EXPECT_EQ(out.timestampMs, 4242u);
    // The 16:9 frame fills the whole canvas, last row and column included.
    EXPECT_LE(colorDistance(out.image.pixel(300, 400), kRed), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(1000, 400), kBlue), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(1000, 719), kBlue), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(1279, 719), kBlue), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(0, 719), kRed), kScaledTolerance);
    expectWatermarkOver(out.image, QPoint(300, 400));
}

// `top -H` shows the output thread (which also encodes) by its name.
TEST_F(ComposeTest, OutputThreadCarriesItsName)
{
    start(640, 360);
    EXPECT_TRUE(testsupport::waitFor([] { return testsupport::threadsNamed("velvane-output") == 1; }, kWaitMs));
    engine->uninit();
    // A joined thread can stay listed in /proc for a moment after the join.
    EXPECT_TRUE(testsupport::waitFor([] { return testsupport::threadsNamed("velvane-output") == 0; }, kWaitMs));
}

TEST_F(ComposeTest, FourByThreeFrameIsLetterboxed)
{
    start(1280, 720);
    const ComposedFrame out = composeOne(solidFrame(1024, 768, kGreen), 1024, 768);
    // 960 x 720 centred on the canvas, on whole pixels.
    EXPECT_EQ(out.image.pixel(159, 360), kBlack);
    EXPECT_LE(colorDistance(out.image.pixel(160, 360), kGreen), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(1119, 360), kGreen), kScaledTolerance);
    EXPECT_EQ(out.image.pixel(1120, 360), kBlack);
    // The layer follows the frame: that rectangle in the 746 x 420 preview.
    const QRectF geometry = scene()->layers().front()->geometry();
    EXPECT_DOUBLE_EQ(geometry.x(), 160.0 * 746 / 1280);
    EXPECT_DOUBLE_EQ(geometry.width(), 960.0 * 746 / 1280);
    EXPECT_EQ(geometry.y(), 0.0);
    EXPECT_DOUBLE_EQ(geometry.height(), 420.0);
}

// A desktop frame of the canvas's own size is copied, not resampled: every
// pixel outside the watermark comes out as it went in, the last row and
// column and a one-row colour edge included.
TEST_F(ComposeTest, FrameOfTheCanvasSizeIsCopiedPixelForPixel)
{
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    start(kWidth, kHeight);
    std::vector<char> frame(size_t(kWidth) * kHeight * 4);
    uint32_t seed = 7;
    for (size_t i = 0; i < frame.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        const QRgb colour = (seed >> 8) | 0xFF000000u;
        std::memcpy(&frame[i], &colour, 4);
    }
    const ComposedFrame out = composeOne(frame, kWidth, kHeight);
    ASSERT_EQ(out.image.size(), QSize(kWidth, kHeight));
    const QSize mark = scaledWatermark(kHeight).size();
    int differingRows = 0;
    for (int y = 0; y < kHeight; ++y) {
        const int from = y < mark.height() ? mark.width() : 0;
        const size_t offset = size_t(from) * 4;
        const size_t bytes = size_t(kWidth - from) * 4;
        if (std::memcmp(out.image.constScanLine(y) + offset, &frame[size_t(y) * kWidth * 4 + offset], bytes) != 0)
            ++differingRows;
    }
    EXPECT_EQ(differingRows, 0);
}

// A frame the capture lets keep, as large as the canvas and covered whole by
// the opaque game picture, is the canvas itself: the layers are drawn over it
// and it leaves as the composed frame, the same as a copy would have given,
// and goes back to the capture once it was emitted. Any other frame is
// composed into a canvas of the scene's own and goes back at once.
TEST_F(ComposeTest, FrameCoveringTheCanvasIsComposedInPlaceAlikeACopy)
{
    testsupport::TempDir dir;
    const QString above = savedPicture(dir, "above.png", QSize(64, 64), QImage::Format_ARGB32, qRgba(0, 0, 255, 128));
    const QString below = savedPicture(dir, "below.png", QSize(64, 64), QImage::Format_RGB32, kYellow);
    ASSERT_FALSE(above.isEmpty() || below.isEmpty());

    start(1280, 720);
    auto* game = static_cast<CMGamepicLayer*>(scene()->layers().front());
    ASSERT_EQ(game->layerType(), CMLayer::TypeGame);
    scene()->addImageLayer(above, true, QPoint(300, 100), true, QSize(120, 90), 100, QString());
    CMPicLayer* hidden = scene()->addImageLayer(below, true, QPoint(320, 120), true, QSize(60, 40), 100, QString());
    ASSERT_TRUE(scene()->moveLayer(hidden->handle(), RelayoutLogic::RL_TO_LAST));
    ASSERT_TRUE(waitForPictures(*scene()->center()->pictures()));

    struct Case {
        const char* name;
        QSize frame;
        int gameAlpha;
        bool gameVisible;
        bool gameHalved;  // the user made the game picture half as large
        bool kept;
    };
    const Case cases[] = {
        {"canvas size", QSize(1280, 720), 100, true, false, true},
        {"larger", QSize(1920, 1080), 100, true, false, false},
        {"smaller", QSize(640, 360), 100, true, false, false},
        {"translucent game", QSize(1280, 720), 60, true, false, false},
        {"hidden game", QSize(1280, 720), 100, false, false, false},
        {"game not covering", QSize(1280, 720), 100, true, true, false},
    };
    unsigned long stamp = 0;
    QRectF fitted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->setAlpha(c.gameAlpha);
        game->setVisible(c.gameVisible);
        if (c.gameHalved) {
            fitted = game->geometry();
            game->setGeometry(QRectF(fitted.topLeft(), fitted.size() / 2));
        }
        const std::vector<char> pixels = splitFrame(c.frame.width(), c.frame.height(), kGreen, kRed);
        const ComposedFrame copied = composeOne(pixels, c.frame.width(), c.frame.height(), ++stamp);
        KeepableFrame frame(pixels, c.frame.width(), c.frame.height());
        const ComposedFrame kept = composeKeepable(frame, ++stamp);
        EXPECT_EQ(frame.keeps(), c.kept ? 1 : 0);
        ASSERT_EQ(kept.image.size(), copied.image.size());
        EXPECT_TRUE(kept.image == copied.image) << "the picture differs from the copy's";
        // Given back only after its emission, which saw the frame whole.
        EXPECT_TRUE(testsupport::waitFor([&] { return frame.givenBack() == frame.keeps(); }, kWaitMs));
    }
    game->setAlpha(100);
    game->setVisible(true);
    game->setGeometry(fitted);
}

// The output ends with kept frames still waiting to go out: they go back
// to the capture unsent. Frames the canvases had no room for are counted,
// and the count is kept after the end until the next start.
TEST_F(ComposeTest, KeptFramesWaitingAtTheEndGoBackAndDropsAreCounted)
{
    start(640, 360);
    collector->holdFirstFrame();
    std::vector<std::unique_ptr<KeepableFrame>> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(std::make_unique<KeepableFrame>(solidFrame(640, 360, kGreen), 640, 360));
    pushKeepable(*frames[0], 10);
    ASSERT_TRUE(collector->waitUntilHolding(kWaitMs));
    pushKeepable(*frames[1], 20);
    pushKeepable(*frames[2], 30);
    pushKeepable(*frames[3], 40);
    EXPECT_EQ(frames[3]->keeps(), 0) << "no canvas was free for it";
    EXPECT_EQ(engine->droppedFrames(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frames[i]->givenBack(), 0) << "frame " << i;

    // The output is told to end while it emits the first frame; the other
    // two never go out.
    std::thread stopper([&] { engine->uninit(); });
    PreviewCombineLogic* combine = engine->logic()->combine();
    ASSERT_TRUE(testsupport::pollUntil([&] { return !combine->isWorkerRunning(); }, kWaitMs));
    collector->release();
    stopper.join();
    EXPECT_EQ(collector->count(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frames[i]->givenBack(), 1) << "frame " << i;
    EXPECT_EQ(engine->droppedFrames(), 1u) << "kept until the next start";
    start(640, 360);
    EXPECT_EQ(engine->droppedFrames(), 0u);
}

// What the preview shows of the desktop is the desktop alone, also when the
// composition draws the scene over the frame itself: the layers' own items
// show them in the preview.
TEST_F(ComposeTest, PreviewPictureOfAKeptFrameIsTheDesktopAlone)
{
    testsupport::TempDir dir;
    const QString path = savedPicture(dir, "yellow.png", QSize(64, 64), QImage::Format_RGB32, kYellow);
    ASSERT_FALSE(path.isEmpty());
    start(1280, 720);
    TestContainer container;
    scene()->loadUI(&container);
    ASSERT_EQ(container.items.size(), 1u);
    TestLayerItem* gameItem = container.items[0].get();
    scene()->addImageLayer(path, true, QPoint(0, 0), true, QSize(373, 210), 100, QString());
    ASSERT_TRUE(waitForPictures(*scene()->center()->pictures()));

    KeepableFrame frame(solidFrame(1280, 720, kNavy), 1280, 720);
    const ComposedFrame out = composeKeepable(frame);
    ASSERT_EQ(frame.keeps(), 1);
    EXPECT_LE(colorDistance(out.image.pixel(300, 200), kYellow), kScaledTolerance);
    ASSERT_TRUE(testsupport::waitFor([&] { return gameItem->imageCount > 0; }, kWaitMs));
    ASSERT_FALSE(gameItem->lastImage.isNull());
    // The picture covers the preview's top-left quarter; the watermark lies there too.
    EXPECT_EQ(gameItem->lastImage.pixel(150, 100), kNavy);
    EXPECT_EQ(gameItem->lastImage.pixel(5, 5), kNavy);
    // The output thread is done with the frame before it goes.
    EXPECT_TRUE(testsupport::waitFor([&] { return frame.givenBack() == 1; }, kWaitMs));
}

TEST_F(ComposeTest, PictureLayerAtItsCanvasRectangleWithItsOpacity)
{
    testsupport::TempDir dir;
    const QString path = savedPicture(dir, "green.png", QSize(200, 100), QImage::Format_RGB32, kGreen);
    ASSERT_FALSE(path.isEmpty());
    start(1280, 720);
    CMPicLayer* layer = scene()->addImageLayer(path, true, QPoint(10, 10), true, QSize(160, 90), 100, QString());
    ASSERT_TRUE(waitForPictures(*scene()->center()->pictures()));
    const std::vector<char> frame = solidFrame(1920, 1080, kRed);

    ComposedFrame out = composeOne(frame, 1920, 1080);
    // (10, 10, 160, 90) in 746 x 420 is (17, 17, 274, 154) on 1280 x 720.
    EXPECT_EQ(layer->canvasRect(), QRectF(17, 17, 274, 154));
    EXPECT_LE(colorDistance(out.image.pixel(250, 150), kGreen), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(290, 170), kGreen), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(291, 150), kRed), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(250, 171), kRed), kScaledTolerance);

    layer->setAlpha(50);
    out = composeOne(frame, 1920, 1080);
    EXPECT_LE(colorDistance(out.image.pixel(250, 150), qRgb(128, 128, 0)), 3);

    layer->setVisible(false);
    out = composeOne(frame, 1920, 1080);
    EXPECT_LE(colorDistance(out.image.pixel(250, 150), kRed), kScaledTolerance);
}

TEST_F(ComposeTest, TextLayerGlyphsLieInItsRectangle)
{
    start(1280, 720);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(28);
    CMTextLayer* layer = scene()->addTextLayer(font, Qt::white, QStringLiteral("HI"), QPoint(300, 200), true, {});
    const ComposedFrame out = composeOne(solidFrame(1920, 1080, kNavy), 1920, 1080);
    const QRect rect = layer->canvasRect().toRect();
    ASSERT_FALSE(rect.isEmpty());
    int inside = 0;
    int outside = 0;
    for (int y = 100; y < 700; ++y) {
        for (int x = 200; x < 1280; ++x) {
            if (colorDistance(out.image.pixel(x, y), 0xFFFFFFFF) > 60)
                continue;
            (rect.contains(x, y) ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(ComposeTest, CameraLayerShowsTheLatestCameraFrame)
{
    struct CameraRequests : sigslot::has_slots {
        std::wstring device;
        tagSIZE source{};
        int fps = 0;
        void onStart(const std::wstring& name, tagSIZE sourceSize, tagSIZE, int rate, bool)
        {
            device = name;
            source = sourceSize;
            fps = rate;
        }
    } requests;
    engine->sigStartCamera.connect(&requests, &CameraRequests::onStart);
    start(1280, 720);
    CMCameraLayer* camera = scene()->addCameraLayer(QPoint(400, 100), true, QSize(160, 120), 100,
                                                    QStringLiteral("cam0"), QSize(640, 480),
                                                    QStringLiteral("我的摄像头"), false, 0x00FF00, 0.05f, 0.8f);
    EXPECT_EQ(requests.device, L"cam0");
    EXPECT_EQ(requests.source.cx, 640);
    EXPECT_EQ(requests.fps, 25);
    EXPECT_TRUE(camera->isCameraRequested());

    const std::vector<char> desktop = solidFrame(1920, 1080, kNavy);
    // No camera frame yet: nothing is drawn for the layer.
    ComposedFrame out = composeOne(desktop, 1920, 1080);
    EXPECT_LE(colorDistance(out.image.pixel(823, 273), kNavy), kScaledTolerance);

    pushCamera(solidFrame(640, 480, kYellow), 640, 480);
    out = composeOne(desktop, 1920, 1080);
    // (400, 100, 160, 120) is (686, 171, 274, 205) on the canvas.
    EXPECT_LE(colorDistance(out.image.pixel(823, 273), kYellow), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(687, 172), kYellow), kScaledTolerance);
    EXPECT_LE(colorDistance(out.image.pixel(685, 273), kNavy), kScaledTolerance);

    pushCamera(solidFrame(640, 480, kGreen), 640, 480);
    out = composeOne(desktop, 1920, 1080);
    EXPECT_LE(colorDistance(out.image.pixel(823, 273), kGreen), kScaledTolerance);

    // A frame larger than its size claims is ignored.
    const std::vector<char> oversized(640 * 480 * 4 + 4, 0x7F);
    std::thread timer([&] { engine->pushCameraFrame(oversized.data(), static_cast<unsigned>(oversized.size()), 640, 480, 0); });
    timer.join();
    out = composeOne(desktop, 1920, 1080);
    EXPECT_LE(colorDistance(out.image.pixel(823, 273), kGreen), kScaledTolerance);
}

TEST_F(ComposeTest, FourthQueuedFrameIsDroppedAndTheRestLeaveOldestFirst)
{
    start(640, 360);
    collector->holdFirstFrame();
    const std::vector<char> frame = solidFrame(640, 360, kGreen);
    pushDesktop(frame, 640, 360, 40);
    ASSERT_TRUE(collector->waitUntilHolding(kWaitMs));
    // Slot one is being emitted; slots two and three take 30 and 20; 10 finds none free.
    pushDesktop(frame, 640, 360, 30);
    pushDesktop(frame, 640, 360, 20);
    pushDesktop(frame, 640, 360, 10);
    collector->release();
    ASSERT_TRUE(collector->waitForFrames(3, kWaitMs));
    testsupport::runEventsFor(50);
    const auto frames = collector->frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].timestampMs, 40u);
    EXPECT_EQ(frames[1].timestampMs, 20u);
    EXPECT_EQ(frames[2].timestampMs, 30u);
}

TEST_F(ComposeTest, FramesDroppedForWantOfACanvasAreLogged)
{
    start(640, 360);
    const LogTail log;
    collector->holdFirstFrame();
    const std::vector<char> frame = solidFrame(640, 360, kGreen);
    pushDesktop(frame, 640, 360, 50);
    ASSERT_TRUE(collector->waitUntilHolding(kWaitMs));
    for (unsigned long stamp : {40ul, 30ul, 20ul, 10ul})
        pushDesktop(frame, 640, 360, stamp);
    // The first drop is told at once, the count when the output stops.
    EXPECT_EQ(log.count("frames dropped: no free canvas"), 1);
    collector->release();
    ASSERT_TRUE(collector->waitForFrames(3, kWaitMs));
    engine->uninit();
    EXPECT_EQ(log.count("frames dropped for want of a free canvas: 2"), 1);
}

TEST_F(ComposeTest, OutputSizeChangeWithFramesQueued)
{
    start(640, 360);
    collector->holdFirstFrame();
    const std::vector<char> frame = solidFrame(1920, 1080, kRed);
    pushDesktop(frame, 1920, 1080, 1);
    ASSERT_TRUE(collector->waitUntilHolding(kWaitMs));
    pushDesktop(frame, 1920, 1080, 2);
    pushDesktop(frame, 1920, 1080, 3);
    // Three small canvases wait while the output grows.
    engine->setOutputSize(1920, 1080);
    collector->release();
    ASSERT_TRUE(collector->waitForFrames(3, kWaitMs));
    composeOne(frame, 1920, 1080, 4);
    const auto frames = collector->frames();
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].image.size(), QSize(640, 360));
        EXPECT_EQ(frames[i].bytesPerLine, 640u * 4u);
        expectWatermarkOver(frames[i].image, QPoint(320, 200));
    }
    EXPECT_EQ(frames[3].image.size(), QSize(1920, 1080));
    expectWatermarkOver(frames[3].image, QPoint(960, 600));
}

TEST_F(ComposeTest, GameLayerIsRefittedAfterAnOutputSizeChange)
{
    start(1280, 720);
    const std::vector<char> frame = solidFrame(1920, 1080, kGreen);
    composeOne(frame, 1920, 1080, 1);
    EXPECT_EQ(scene()->layers().front()->geometry().width(), 746.0);
    // A 4:3 output: the same frame is letterboxed into the new 560 x 420 box.
    engine->setOutputSize(1024, 768);
    const ComposedFrame out = composeOne(frame, 1920, 1080, 2);
    EXPECT_EQ(scene()->layers().front()->geometry(), QRectF(0, 52.5, 560, 315));
    ASSERT_EQ(out.image.size(), QSize(1024, 768));
    EXPECT_EQ(out.image.pixel(512, 40), kBlack);
    EXPECT_LE(colorDistance(out.image.pixel(512, 384), kGreen), kScaledTolerance);
    EXPECT_EQ(out.image.pixel(512, 728), kBlack);
}

TEST_F(ComposeTest, TranslucentGameLayerIsMixedAlikeScaledOrNot)
{
    start(1280, 720);
    ASSERT_EQ(scene()->layers().front()->layerType(), CMLayer::TypeGame);
    auto* game = static_cast<CMGamepicLayer*>(scene()->layers().front());
    game->setAlpha(50);
    // Half of the frame over the cleared canvas, whether the frame is the
    // canvas's size or scaled to it.
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        const ComposedFrame out = composeOne(solidFrame(size.width(), size.height(), kGreen), size.width(),
                                             size.height());
        EXPECT_EQ(out.image.size(), QSize(1280, 720));
        if (out.image.size() != QSize(1280, 720))
            continue;
        EXPECT_LE(colorDistance(out.image.pixel(640, 360), qRgb(0, 128, 0)), 3);
        EXPECT_LE(colorDistance(out.image.pixel(1279, 719), qRgb(0, 128, 0)), 3);
    }
    // The scene is saved at the end: the next test finds its layer opaque again.
    game->setAlpha(100);
}

// Stands in for the GUI thread moving the game layer in the middle of a
// composition: painted below the game layer, it moves it after the canvas was
// cleared and before the game picture is drawn.
class MovesTheGameLayerWhenPainted : public CMBasicLayer {
public:
    void paint(FrameCanvas& canvas, double sx, double sy) override
    {
        CMBasicLayer::paint(canvas, sx, sy);
        if (game)
            std::exchange(game, nullptr)->setGeometry(target);
    }
    CMLayer* game = nullptr;
    QRectF target;
};

TEST_F(ComposeTest, GameLayerMovedDuringACompositionLeavesNoStalePixels)
{
    start(1280, 720);
    // Every slot once holds a red frame, so stale pixels would show red.
    const std::vector<char> red = solidFrame(1280, 720, kRed);
    for (unsigned long t = 1; t <= 3; ++t)
        composeOne(red, 1280, 720, t);
    auto mover = std::make_unique<MovesTheGameLayerWhenPainted>();
    MovesTheGameLayerWhenPainted* moverLayer = mover.get();
    moverLayer->game = scene()->layers().front();
    moverLayer->target = QRectF(0, 0, 373, 210);
    scene()->appendLayer(std::move(mover));
    scene()->moveLayer(moverLayer->handle(), RelayoutLogic::RL_TO_LAST);
    // The frame keeps the rectangle it was cleared for; the move shows in the next one.
    const std::vector<char> blue = solidFrame(1280, 720, kBlue);
    const ComposedFrame moving = composeOne(blue, 1280, 720, 4);
    EXPECT_LE(colorDistance(moving.image.pixel(1000, 600), kBlue), kScaledTolerance);
    const ComposedFrame moved = composeOne(blue, 1280, 720, 5);
    EXPECT_EQ(moved.image.pixel(1000, 600), kBlack);
    EXPECT_LE(colorDistance(moved.image.pixel(320, 300), kBlue), kScaledTolerance);
}

TEST_F(ComposeTest, CanvasSizeChangeIsAnnounced)
{
    struct Sizes : sigslot::has_slots {
        std::mutex lock;
        std::vector<std::pair<unsigned, unsigned>> seen;
        void onSize(unsigned w, unsigned h)
        {
            std::lock_guard<std::mutex> guard(lock);
            seen.emplace_back(w, h);
        }
    } sizes;
    engine->sigCanvasSizeChanged.connect(&sizes, &Sizes::onSize);
    start(1280, 720);
    composeOne(solidFrame(64, 36, kRed), 64, 36);
    composeOne(solidFrame(64, 36, kRed), 64, 36);
    engine->setOutputSize(1280, 720);
    // Once by setOutputSize, once by the first composition at the new size.
    std::lock_guard<std::mutex> guard(sizes.lock);
    const std::vector<std::pair<unsigned, unsigned>> expected{{1280, 720}, {1280, 720}};
    EXPECT_EQ(sizes.seen, expected);
}

TEST_F(ComposeTest, LayersDeletedWhileFramesFlow)
{
    testsupport::TempDir dir;
    const QString path = savedPicture(dir, "half.png", QSize(64, 64), QImage::Format_ARGB32, qRgba(0, 255, 0, 128));
    ASSERT_FALSE(path.isEmpty());
    start(640, 360);
    TestContainer container;
    scene()->loadUI(&container);

    std::atomic<bool> running{true};
    std::thread sender([&] {
        const std::vector<char> frame = solidFrame(320, 180, kNavy);
        unsigned long ts = 0;
        while (running.load())
            engine->pushDesktopFrame(frame.data(), static_cast<unsigned>(frame.size()), 320, 180, ++ts);
    });
    std::thread timer([&] {
        const std::vector<char> frame = solidFrame(64, 48, kYellow);
        while (running.load()) {
            engine->pushCameraFrame(frame.data(), static_cast<unsigned>(frame.size()), 64, 48, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    for (int round = 0; round < 20; ++round) {
        std::vector<CMBasicLayer*> added;
        added.push_back(scene()->addImageLayer(path, true, QPoint(round, 10), true, QSize(80, 40), 60, {}));
        added.push_back(scene()->addTextLayer(QFont(), Qt::white, QStringLiteral("t"), QPoint(5, 5), true, {}));
        added.push_back(scene()->addCameraLayer(QPoint(100, 100), true, QSize(64, 48), 70, QStringLiteral("c"),
                                                QSize(64, 48), {}, false, 0x00FF00, 0.05f, 0.8f));
        for (CMBasicLayer* layer : added) {
            TestLayerItem* item = static_cast<TestLayerItem*>(container.addPicLayer({}, true, {}, {}, 100, false));
            layer->bindItem(item);
            Q_EMIT item->sigResized(QRectF(round, round, 100, 60));
        }
        scene()->stopPreview();
        scene()->startPreview();
        for (CMBasicLayer* layer : added)
            scene()->deleteCMLayerByUILayer(layer->item()->itemObject());
        testsupport::runEventsFor(5);
    }
    // Every deleted layer is purged by a composition and deleted on this thread.
    ASSERT_TRUE(testsupport::waitFor([&] { return scene()->layers().size() == 1; }, kWaitMs));
    running = false;
    sender.join();
    timer.join();
    testsupport::runEventsFor(20);
    EXPECT_GT(collector->count(), 0u);
}

} // namespace
