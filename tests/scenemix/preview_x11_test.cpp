// What the preview shows is what is broadcast: a scene of the desktop, a
// picture and a text is edited with real mouse drags on a real display, and
// the engine's next composed frames show each layer where and as large as
// the preview shows it. The edited scene is saved and loads back the same.
// Screenshots of the preview before and after the edit, and the composed
// frame, go to the test's output folder.
#include "camerasettingwindow.h"
#include "cmlayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "dialogtestsupport.h"
#include "previewcenterdata.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenegeometry.h"
#include "scenemix.h"
#include "scenepictures.h"
#include "scenetestsupport.h"
#include "screenshot.h"
#include "tempdir.h"
#include "x11input.h"

#include "qtwait.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

using namespace scenetest;

namespace {

constexpr int kCanvasWidth = 1280;
constexpr int kCanvasHeight = 720;
constexpr QRgb kDesktop = 0xFF2040C0;  // the desktop frames' colour
constexpr QRgb kPicture = 0xFFE02020;
const QColor kTextColor(255, 255, 0);

std::string sceneXml(const QString& picturePath)
{
    return "<config><layers>"
           "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size><combine>1</combine>"
           "<name>gamepic</name></layer0>"
           "<layer1><type>1</type><path>" +
           picturePath.toStdString() +
           "</path><alpha>100</alpha><caneditsize>1</caneditsize><pos>60,200</pos><size>160,90</size>"
           "<combine>1</combine><name>pic 1</name></layer1>"
           "<layer2><type>2</type><fontfamily>宋体</fontfamily><fontsize>28</fontsize>"
           "<fontcolor>255,255,0</fontcolor><fontblod>1</fontblod><fontitalic>0</fontitalic>"
           "<fontunderline>0</fontunderline><text>Velvane</text><pos>420,60</pos><size>100,40</size>"
           "<combine>1</combine><name>text 1</name></layer2>"
           "<layersnum>3</layersnum></layers></config>";
}

bool isTextColor(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) > 180 && qBlue(pixel) < 110;
}

// Pixels of the text's colour inside and outside a rectangle.
std::pair<int, int> textPixels(const QImage& image, const QRect& inside)
{
    int in = 0;
    int out = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isTextColor(image.pixel(x, y)))
                (inside.contains(x, y) ? in : out) += 1;
        }
    }
    return {in, out};
}

// Every pixel of the rectangle's inside near `color`; the ring just outside
// it near `around`.
void expectFilled(const QImage& image, const QRect& rect, QRgb color, QRgb around)
{
    int wrong = 0;
    for (int y = rect.top() + 2; y <= rect.bottom() - 2; ++y) {
        for (int x = rect.left() + 2; x <= rect.right() - 2; ++x)
            wrong += colorDistance(image.pixel(x, y), color) > 12;
    }
    EXPECT_EQ(wrong, 0) << "inside " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    const QRect ring = rect.adjusted(-3, -3, 3, 3);
    int ringWrong = 0;
    for (int x = ring.left(); x <= ring.right(); ++x) {
        ringWrong += colorDistance(image.pixel(x, ring.top()), around) > 12;
        ringWrong += colorDistance(image.pixel(x, ring.bottom()), around) > 12;
    }
    for (int y = ring.top(); y <= ring.bottom(); ++y) {
        ringWrong += colorDistance(image.pixel(ring.left(), y), around) > 12;
        ringWrong += colorDistance(image.pixel(ring.right(), y), around) > 12;
    }
    EXPECT_EQ(ringWrong, 0) << "around " << rect.x() << "," << rect.y();
}

// The composition's scene as the file keeps it; a text's size is left out,
// the loader measures it anew.
QStringList sceneOf(const SceneDocument* scene)
{
    QStringList lines;
    for (const CMLayer* layer : scene->layers()) {
        const QRectF g = layer->geometry();
        QString line = QStringLiteral("%1 %2 visible=%3 at %4,%5")
                           .arg(layer->layerType())
                           .arg(layer->name())
                           .arg(layer->isVisible())
                           .arg(int(g.x()))
                           .arg(int(g.y()));
        if (layer->layerType() == CMLayer::TypeText) {
            const auto* text = static_cast<const CMTextLayer*>(layer);
            line += QStringLiteral(" '%1' %2 %3pt %4")
                        .arg(text->text(), text->fontInfo().font().family())
                        .arg(text->fontInfo().font().pointSize())
                        .arg(text->fontInfo().color().name());
        } else {
            line += QStringLiteral(" size %1x%2").arg(int(g.width())).arg(int(g.height()));
        }
        if (layer->layerType() == CMLayer::TypePicture)
            line += QLatin1Char(' ') + static_cast<const CMPicLayer*>(layer)->path();
        lines << line;
    }
    return lines;
}

// The scene file without the text layer's size, which the loader measures
// anew (the composition measures at the canvas's font size, the preview at
// its own).
std::string withoutTextSize(const std::string& xml)
{
    QString text = QString::fromStdString(xml);
    static const QRegularExpression textSize(QStringLiteral("(<type>2</type>(?:(?!</layer).)*?)<size>[^<]*</size>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    text.replace(textSize, QStringLiteral("\\1"));
    return text.toStdString();
}

class PreviewX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        picturePath = writePicture(dir.path(), QStringLiteral("picture.png"), 320, 180, QColor(kPicture));
        writeSceneFile(sceneXml(picturePath).c_str());
    }

    // The engine started for a 1280 x 720 output, its preview shown in the
    // host; the container once the window is on the screen.
    PreviewContainer* start(Scenemix& engine, PreviewHostWindow& host)
    {
        engine.init(25);
        engine.setOutputSize(kCanvasWidth, kCanvasHeight);
        engine.showPreview(host.host());
        if (!testsupport::waitFor([&] { return host.window()->isVisible(); }, 2000))
            return nullptr;
        return containerOf(engine);
    }
    // One desktop frame in; the composed frame it became.
    QImage compose(Scenemix& engine, FrameCollector& collector)
    {
        const size_t before = collector.count();
        const std::vector<char> frame = solidFrame(kCanvasWidth, kCanvasHeight, kDesktop);
        engine.pushDesktopFrame(frame.data(), static_cast<unsigned>(frame.size()), kCanvasWidth, kCanvasHeight,
                                ++timestampMs);
        EXPECT_TRUE(collector.waitForFrames(before + 1, 5000));
        // The game layer's item gets its picture and place on this thread.
        testsupport::runEventsFor(150);
        return collector.frames().back().image;
    }
    QPoint globalOf(PreviewContainer* container, const QPointF& local) const
    {
        QGraphicsView* view = container->graphicsView();
        return view->viewport()->mapToGlobal(view->mapFromScene(container->mapToScene(local)));
    }
    QRect globalRectOf(PreviewContainer* container, const QRectF& local) const
    {
        return QRect(globalOf(container, local.topLeft()), globalOf(container, local.bottomRight()));
    }
    static QImage screen()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    }

    testsupport::TempDir dir;
    QString picturePath;
    unsigned long timestampMs = 1000;
};

TEST_F(PreviewX11Test, EditedLayersAreBroadcastWhereThePreviewShowsThem)
{
    viewkittest::XInput mouse;
    ASSERT_TRUE(mouse.isOpen());
    QStringList edited;
    std::string savedAfterEdit;
    {
        Scenemix engine;
        KeywordFilter filter(engine, [](const std::wstring&) { return true; });
        FrameCollector collector(engine);
        PreviewHostWindow host;
        PreviewContainer* container = start(engine, host);
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->layers().size(), 3);
        BasicLayer* game = container->layers()[0];
        auto* picture = qobject_cast<PicLayer*>(container->layers()[1]);
        auto* text = qobject_cast<TextLayer*>(container->layers()[2]);
        ASSERT_TRUE(game && picture && text);

        compose(engine, collector);
        // The first frame fitted the desktop layer to the preview: a desktop
        // of the canvas's size covers it whole, so it is copied, not resampled.
        EXPECT_EQ(game->geometry(), QRectF(0, 0, 746, 420));
        EXPECT_EQ(picture->geometry(), QRectF(60, 200, 160, 90));
        viewkittest::saveScreenshot(viewkittest::aroundWindow(host.window()), QStringLiteral("preview-before.png"));
        const QRectF pictureBefore = picture->geometry();
        const QRectF textBefore = text->geometry();

        // Move the picture, grow it by its bottom-right handle, move the text.
        mouse.drag(globalOf(container, pictureBefore.center()), QPoint(200, -120));
        EXPECT_EQ(picture->pos(), pictureBefore.topLeft() + QPointF(200, -120));
        const QRectF moved = picture->geometry();
        mouse.drag(globalOf(container, moved.bottomRight() - QPointF(3, 3)), QPoint(80, 45));
        EXPECT_EQ(picture->pos(), moved.topLeft());
        EXPECT_GT(picture->size().width(), 200.0);
        EXPECT_NEAR(picture->size().width() / picture->size().height(), 16.0 / 9, 0.05);
        mouse.drag(globalOf(container, textBefore.center()), QPoint(-300, 250));
        EXPECT_EQ(text->pos(), textBefore.topLeft() + QPointF(-300, 250));

        // The next composed frame agrees with the preview.
        const QImage frame = compose(engine, collector);
        frame.save(viewkittest::screenshotPath(QStringLiteral("composed-after.png")), "PNG");
        const double sx = double(kCanvasWidth) / 746;
        const double sy = double(kCanvasHeight) / 420;
        const QRect pictureRect = scenegeometry::canvasRectOf(picture->geometry(), sx, sy);
        expectFilled(frame, pictureRect, kPicture, kDesktop);
        const QRect oldPicture = scenegeometry::canvasRectOf(pictureBefore, sx, sy);
        EXPECT_EQ(colorDistance(frame.pixel(oldPicture.center()), kDesktop), 0);
        const QRect textRect = scenegeometry::canvasRectOf(text->geometry(), sx, sy).adjusted(0, 0, 30, 0);
        const auto [textInside, textOutside] = textPixels(frame, textRect);
        EXPECT_GT(textInside, 200);
        EXPECT_EQ(textOutside, 0);

        // And the preview on the screen shows the same places (without the
        // selection frame, which the first screenshot shows on the text).
        viewkittest::saveScreenshot(viewkittest::aroundWindow(host.window()),
                                    QStringLiteral("preview-after-selected.png"));
        container->setActiveLayer(nullptr);
        testsupport::runEventsFor(200);
        viewkittest::saveScreenshot(viewkittest::aroundWindow(host.window()), QStringLiteral("preview-after.png"));
        const QImage shown = screen();
        expectFilled(shown, globalRectOf(container, picture->geometry()), kPicture, kDesktop);
        const QRect textOnScreen = globalRectOf(container, text->geometry());
        const auto [shownInside, shownOutside] = textPixels(shown.copy(globalRectOf(container, container->rect())),
                                                            textOnScreen.translated(-globalOf(container, {0, 0})));
        EXPECT_GT(shownInside, 50);
        EXPECT_EQ(shownOutside, 0);

        // The composition took the items' places.
        edited = sceneOf(engine.logic()->scene());
        EXPECT_TRUE(edited[1].contains(QStringLiteral("at %1,%2 size %3x%4")
                                           .arg(int(picture->pos().x()))
                                           .arg(int(picture->pos().y()))
                                           .arg(int(picture->size().width()))
                                           .arg(int(picture->size().height()))))
            << edited[1].toStdString();
        EXPECT_TRUE(edited[2].contains(QStringLiteral("at %1,%2").arg(int(text->pos().x())).arg(int(text->pos().y()))))
            << edited[2].toStdString();

        engine.hidePreview();  // saves
        savedAfterEdit = readSceneFile();
        engine.uninit();
    }

    // A new engine reads the same scene back and writes it out unchanged.
    Scenemix again;
    KeywordFilter filter(again, [](const std::wstring&) { return true; });
    again.init(25);
    again.setOutputSize(kCanvasWidth, kCanvasHeight);
    EXPECT_EQ(sceneOf(again.logic()->scene()), edited);
    again.uninit();
    EXPECT_EQ(withoutTextSize(readSceneFile()), withoutTextSize(savedAfterEdit));
}

// A camera the camera engine lists, which never sends a picture.
struct SilentCamera : sigslot::has_slots {
    explicit SilentCamera(KxVelvane::IScenemix& engine)
    {
        engine.sigGetCameraDevices.connect(this, &SilentCamera::onDevices);
        engine.sigGetCameraSizes.connect(this, &SilentCamera::onSizes);
    }
    void onDevices(std::vector<std::wstring>& names) { names.push_back(L"silent camera"); }
    void onSizes(std::wstring, std::vector<tagSIZE>& sizes)
    {
        tagSIZE size;
        size.cx = 640;
        size.cy = 480;
        sizes.push_back(size);
    }
};

// Each kind as a person sees it before any frame: the desktop layer's
// note on grey, a camera layer whose camera sends nothing yet, a picture at
// 60 % opacity selected with its frame and handles, and a Chinese text.
TEST_F(PreviewX11Test, LayerKindsBeforeAnyFrame)
{
    writeSceneFile(nullptr);
    Scenemix engine;
    SilentCamera listedCamera(engine);
    PreviewHostWindow host;
    PreviewContainer* container = start(engine, host);
    ASSERT_NE(container, nullptr);
    engine.addCameraLayer();
    // The new camera's settings window opens; OK keeps the camera (the next
    // layer would otherwise discard it).
    CameraSettingWindow* settings = shownWindow<CameraSettingWindow>();
    ASSERT_NE(settings, nullptr);
    settings->on_okButton_clicked();
    PicLayer* picture = container->addPicLayer(picturePath, true, QPoint(40, 40), QSize(160, 90), 60, false);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(28);
    TextLayer* text = container->addTextLayer(FontInfoConfig(font, kTextColor), QStringLiteral("直播中 Live"),
                                              QPoint(40, 300), false);
    container->setActiveLayer(picture);
    ASSERT_TRUE(waitForPictures(*engine.logic()->centerData()->pictures()));
    testsupport::runEventsFor(700);  // the placeholder repaints after its delay
    viewkittest::saveScreenshot(viewkittest::aroundWindow(host.window()), QStringLiteral("layer-kinds.png"));

    const QImage shown = screen();
    // The note in white on the grey of the desktop layer, around the middle.
    const QRect middle = globalRectOf(container, QRectF(200, 150, 346, 120));
    int note = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            note += colorDistance(shown.pixel(x, y), qRgb(255, 255, 255)) < 40;
    }
    EXPECT_GT(note, 100);
    EXPECT_EQ(shown.pixel(globalOf(container, {10, 400})), qRgb(70, 69, 69));
    // The camera shows its no-camera picture inside the frame.
    CameraLayer* camera = nullptr;
    for (BasicLayer* layer : container->layers())
        camera = camera ? camera : qobject_cast<CameraLayer*>(layer);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(shown.pixel(globalOf(container, camera->geometry().center())), qRgb(70, 69, 69));
    EXPECT_EQ(shown.pixel(globalOf(container, picture->geometry().topLeft() + QPointF(3, 0))), qRgb(255, 122, 35));
    // 60 % of the picture's red over the grey.
    EXPECT_LE(colorDistance(shown.pixel(globalOf(container, picture->geometry().center())),
                            qRgb(0.6 * 224 + 0.4 * 70, 0.6 * 32 + 0.4 * 69, 0.6 * 32 + 0.4 * 69)),
              3);
    EXPECT_GT(textPixels(shown, globalRectOf(container, text->geometry())).first, 50);
}

} // namespace
