// The layer items of the preview, driven through a graphics scene the way
// the view delivers the mouse: hit testing, moving, the two ways of
// resizing, the geometry signals, the kinds' own rules and the layer menu.
#include "basiclayer.h"
#include "cameralayer.h"
#include "gamepiclayer.h"
#include "layermenu.h"
#include "piclayer.h"
#include "previewcenterdata.h"
#include "sceneinput.h"
#include "scenepictures.h"
#include "scenetestsupport.h"
#include "tempdir.h"
#include "textlayer.h"
#include "uimenu.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using viewkittest::SceneInput;

using scenetest::waitForPictures;

namespace {

// A press at an item point, one move to another, and the geometry after.
struct DragCase {
    const char* name;
    QPointF press;
    QPointF to;
    QRectF expected;
};

// A preview of 746 x 420 for a 1280 x 720 canvas, as the scene logic sets it.
class LayerItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        center.setPreviewSize(QSize(746, 420));
        center.setCanvasSize(QSize(1280, 720));
        preview = new UIControl;
        scene.addItem(preview);
        preview->resize(746, 420);
    }

    template <typename Layer = BasicLayer>
    Layer* makeLayer(const QRectF& rect, double ratio)
    {
        auto* layer = new Layer(preview, &center);
        layer->setGeometry(rect);
        layer->setAspectRatio(ratio);
        record(layer);
        return layer;
    }
    // The names of the geometry signals, in order.
    void record(BasicLayer* layer)
    {
        QObject::connect(layer, &BasicLayer::sigResized, [this] { signals_.push_back("resized"); });
        QObject::connect(layer, &BasicLayer::sigResizedOk, [this] { signals_.push_back("resizedOk"); });
        QObject::connect(layer, &BasicLayer::sigPosChanged, [this] { signals_.push_back("posChanged"); });
    }
    // Press at an item point, one move to another item point, release there.
    void drag(BasicLayer* layer, const QPointF& from, const QPointF& to,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF origin = layer->pos();
        input.press(origin + from);
        input.move(origin + to, modifiers);
        input.release(origin + to);
    }

    PreviewCenterData center;
    QGraphicsScene scene;
    UIControl* preview = nullptr;  // owned by the scene
    SceneInput input{scene};
    std::vector<std::string> signals_;
};

TEST_F(LayerItemTest, HitTestFindsCornersBeforeEdgesOverPointsInAndNearEachRegion)
{
    BasicLayer* layer = makeLayer(QRectF(100, 100, 100, 60), 1.0);
    const struct {
        QPointF point;
        BasicLayer::ResizeRegion region;
    } cases[] = {
        {{0, 0}, BasicLayer::RegionTopLeft},       {{6, 6}, BasicLayer::RegionTopLeft},
        {{7, 7}, BasicLayer::RegionNone},          {{6.4, 6.4}, BasicLayer::RegionTopLeft},
        {{6.6, 6.6}, BasicLayer::RegionNone},      {{93, 0}, BasicLayer::RegionTopRight},
        {{99, 6}, BasicLayer::RegionTopRight},     {{99, 59}, BasicLayer::RegionBottomRight},
        {{93, 53}, BasicLayer::RegionBottomRight}, {{0, 59}, BasicLayer::RegionBottomLeft},
        {{6, 53}, BasicLayer::RegionBottomLeft},   {{50, 0}, BasicLayer::RegionTop},
        {{50, 6}, BasicLayer::RegionTop},          {{50, 7}, BasicLayer::RegionNone},
        {{99, 30}, BasicLayer::RegionRight},       {{93, 30}, BasicLayer::RegionRight},
        {{92, 30}, BasicLayer::RegionNone},        {{50, 59}, BasicLayer::RegionBottom},
        {{50, 53}, BasicLayer::RegionBottom},      {{50, 52}, BasicLayer::RegionNone},
        {{0, 30}, BasicLayer::RegionLeft},         {{6, 30}, BasicLayer::RegionLeft},
        {{-1, 30}, BasicLayer::RegionNone},        {{50, -1}, BasicLayer::RegionNone},
        // The bottom and right edges reach past the item.
        {{104, 30}, BasicLayer::RegionRight},      {{50, 64}, BasicLayer::RegionBottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.point.x() << "," << c.point.y());
        EXPECT_EQ(layer->hitTestRegion(c.point), c.region);
        EXPECT_EQ(layer->isOnResizeHandle(c.point), c.region != BasicLayer::RegionNone);
    }
    layer->setEditable(false);
    EXPECT_FALSE(layer->isOnResizeHandle(QPointF(0, 0)));

    // Hovering shows the region's cursor, also on a locked layer, but not
    // where the size cannot change.
    const auto hover = [&](const QPointF& point) {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(point);
        scene.sendEvent(layer, &event);
        return layer->cursor().shape();
    };
    EXPECT_EQ(hover({2, 2}), Qt::SizeFDiagCursor);
    EXPECT_EQ(hover({97, 2}), Qt::SizeBDiagCursor);
    EXPECT_EQ(hover({97, 30}), Qt::SizeHorCursor);
    EXPECT_EQ(hover({50, 57}), Qt::SizeVerCursor);
    EXPECT_EQ(hover({50, 30}), Qt::ArrowCursor);
    layer->setCanEditSize(false);
    EXPECT_EQ(hover({2, 2}), Qt::ArrowCursor);
}

TEST_F(LayerItemTest, RatioKeptResizeHoldsTheAnchorPerRegion)
{
    // A 120 x 60 layer of ratio 2 at (100, 100); the mouse ends at `to`
    // (item coordinates). Scale s = |N - A| / |O - A|; the width leads.
    const DragCase cases[] = {
        {"bottom-right s=1.25", {117, 57}, {150, 75}, {100, 100, 150, 75}},
        {"top-left s=1.25", {3, 3}, {-30, -15}, {70, 85, 150, 75}},
        {"top-right s=1.25", {117, 3}, {150, -15}, {100, 85, 150, 75}},
        {"bottom-left s=1.25", {3, 57}, {-30, 75}, {70, 100, 150, 75}},
        // |(0, 90) - (120, 0)| = 150 over |(0, 60) - (120, 0)| = 134.16.
        {"bottom edge s=1.118", {60, 57}, {60, 90}, {86, 100, 134, 67}},
        {"top edge s=1.118", {60, 3}, {60, -30}, {100, 93, 134, 67}},
        // |(-60, 0) - (120, 60)| = 189.74: s = 1.414.
        {"left edge s=1.414", {3, 30}, {-60, 30}, {51, 76, 169, 84}},
        // |(150, 60) - (0, 0)| = 161.55: s = 1.204.
        {"right edge s=1.204", {117, 30}, {150, 30}, {100, 100, 144, 72}},
        {"shrunk below 30 is refused", {117, 57}, {24, 12}, {100, 100, 120, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BasicLayer* layer = makeLayer(QRectF(100, 100, 120, 60), 2.0);
        drag(layer, c.press, c.to);
        EXPECT_EQ(layer->geometry(), c.expected);
        EXPECT_DOUBLE_EQ(layer->aspectRatio(), 2.0);
        delete layer;
    }

    // The height leads at ratio 1 and below.
    BasicLayer* tall = makeLayer(QRectF(100, 100, 60, 120), 0.5);
    drag(tall, {57, 117}, {75, 150});
    EXPECT_EQ(tall->geometry(), QRectF(100, 100, 75, 150));
    delete tall;

    // Leaving the preview refuses the whole change, and so does the top edge.
    BasicLayer* nearRight = makeLayer(QRectF(600, 100, 120, 60), 2.0);
    drag(nearRight, {117, 57}, {150, 75});
    EXPECT_EQ(nearRight->geometry(), QRectF(600, 100, 120, 60));
    delete nearRight;
    BasicLayer* nearTop = makeLayer(QRectF(10, 5, 120, 60), 2.0);
    drag(nearTop, {3, 3}, {-30, -15});
    EXPECT_EQ(nearTop->geometry(), QRectF(10, 5, 120, 60));

    // Shift with another modifier still keeps the ratio.
    BasicLayer* both = makeLayer(QRectF(100, 100, 120, 60), 2.0);
    drag(both, {117, 57}, {150, 75}, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(both->geometry(), QRectF(100, 100, 150, 75));
}

TEST_F(LayerItemTest, ShiftResizesEdgeByEdgeAboveFourteenPixels)
{
    const DragCase cases[] = {
        {"right edge", {117, 30}, {147, 30}, {100, 100, 150, 60}},
        {"left edge", {3, 30}, {-17, 30}, {80, 100, 140, 60}},
        {"top edge to 20", {60, 3}, {60, 43}, {100, 140, 120, 20}},
        {"bottom edge to 15", {60, 57}, {60, 12}, {100, 100, 120, 15}},
        {"bottom edge to 14 is refused", {60, 57}, {60, 11}, {100, 100, 120, 60}},
        {"bottom-right: right then bottom", {117, 57}, {127, 37}, {100, 100, 130, 40}},
        {"top-left: left then top", {3, 3}, {-7, 13}, {90, 110, 130, 50}},
        {"right edge past the preview is refused", {117, 30}, {700, 30}, {100, 100, 120, 60}},
        {"top-right past the top keeps the right edge", {117, 3}, {127, -200}, {100, 100, 130, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BasicLayer* layer = makeLayer(QRectF(100, 100, 120, 60), 2.0);
        drag(layer, c.press, c.to, Qt::ShiftModifier);
        EXPECT_EQ(layer->geometry(), c.expected);
        // The ratio follows the new size.
        EXPECT_DOUBLE_EQ(layer->aspectRatio(), c.expected.width() / c.expected.height());
        delete layer;
    }
}

TEST_F(LayerItemTest, ADragIsSilentUntilItsReleaseAndStopsWhereTheBoundsRefuse)
{
    BasicLayer* layer = makeLayer(QRectF(100, 100, 120, 60), 2.0);
    // Never pressed: no bounds yet, so nothing moves.
    layer->moveLayerBy(QPointF(5, 5));
    EXPECT_EQ(layer->pos(), QPointF(100, 100));

    input.press(QPointF(160, 130));
    input.move(QPointF(180, 140));
    EXPECT_TRUE(center.layerMoving());
    input.move(QPointF(800, 140));  // would cross the right edge: refused whole
    EXPECT_EQ(layer->pos(), QPointF(120, 110));
    input.move(QPointF(790, 140));  // the next step starts from where it stopped
    EXPECT_EQ(layer->pos(), QPointF(110, 110));
    EXPECT_TRUE(signals_.empty());
    input.release(QPointF(790, 140));
    EXPECT_FALSE(center.layerMoving());
    EXPECT_EQ(signals_, (std::vector<std::string>{"resizedOk", "resized"}));

    // Moves by program or keys report each change; a move of both
    // coordinates sets x, then y.
    signals_.clear();
    QSignalSpy positions(layer, &BasicLayer::sigPosChanged);
    layer->setPos(50, 60);
    layer->moveLayerBy(QPointF(-1, 1));
    SceneInput::key(layer, Qt::Key_Left);
    EXPECT_EQ(signals_, (std::vector<std::string>{"posChanged", "posChanged", "posChanged", "posChanged"}));
    EXPECT_EQ(positions.at(1).at(0).toRectF(), QRectF(49, 60, 120, 60));
    EXPECT_EQ(positions.last().at(0).toRectF(), QRectF(48, 61, 120, 60));

    // A layer whose size is fixed does not move from a press near its edge.
    layer->setCanEditSize(false);
    drag(layer, {2, 30}, {40, 30});
    EXPECT_EQ(layer->pos(), QPointF(48, 61));
    drag(layer, {60, 30}, {70, 40});
    EXPECT_EQ(layer->pos(), QPointF(58, 71));

    // A locked layer leaves the press to what lies below it.
    layer->setEditable(false);
    QSignalSpy active(layer, &BasicLayer::activeChanged);
    drag(layer, {60, 30}, {70, 40});
    EXPECT_EQ(layer->pos(), QPointF(58, 71));
    EXPECT_EQ(active.count(), 0);
}

TEST_F(LayerItemTest, FittingToTheCanvasAndToAHeight)
{
    BasicLayer* layer = makeLayer(QRectF(300.5, 40, 600, 300), 2.0);
    layer->fitToCanvas(QSize(560, 420));
    // To the left edge (the fraction stays), shrunk to the width with its
    // ratio; fitToWidth's pair and its own.
    EXPECT_EQ(layer->geometry(), QRectF(0.5, 40, 560, 280));
    EXPECT_EQ(signals_, (std::vector<std::string>{"posChanged", "resizedOk", "resized", "resizedOk", "resized"}));

    // Without a press there are no bounds: the height stays, the pair comes.
    signals_.clear();
    layer->fitToHeight(300);
    EXPECT_EQ(layer->size().height(), 280.0);
    EXPECT_EQ(signals_, (std::vector<std::string>{"resizedOk", "resized"}));
    input.click(layer->pos() + QPointF(100, 100));
    layer->fitToHeight(300);
    EXPECT_EQ(layer->size().height(), 300.0);
}

TEST_F(LayerItemTest, PictureSizesFollowTheFileAndTheSizeRule)
{
    testsupport::TempDir dir;
    const auto picture = [&](int w, int h) {
        const QString path = QString::fromStdString(dir.path()) + QStringLiteral("/p%1x%2.png").arg(w).arg(h);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path);
        return path;
    };
    PicLayer* layer = makeLayer<PicLayer>(QRectF(10, 10, 160, 90), 16.0 / 9);
    QSignalSpy changed(layer, &PicLayer::sigPicPathChanged);

    // While the size is editable, within 375 x 210.
    layer->setPicture(picture(1000, 500), true);
    EXPECT_EQ(layer->size(), QSizeF(375, 187));  // from the file's header, at once
    ASSERT_TRUE(waitForPictures(*center.pictures()));
    EXPECT_EQ(layer->pictureSize(), QSize(1000, 500));
    EXPECT_EQ(changed.count(), 1);
    layer->setPicture(picture(1000, 500), true);  // the same path: nothing
    EXPECT_EQ(changed.count(), 1);

    // A large picture is kept at most 1280 x 720.
    layer->setPicture(picture(2560, 1280), false);
    ASSERT_TRUE(waitForPictures(*center.pictures()));
    EXPECT_EQ(layer->pictureSize(), QSize(1280, 640));
    EXPECT_EQ(layer->size(), QSizeF(375, 187));

    // Fixed size: the canvas's share of the preview, 420 / 1080 of the picture.
    layer->setCanEditSize(false);
    QSize fitted;
    ASSERT_TRUE(layer->fittedSize(picture(1000, 500), fitted));
    EXPECT_EQ(fitted, QSize(388, 194));

    // A file that is no picture keeps the size, and still reports the path.
    const QString broken = QString::fromStdString(dir.path()) + QStringLiteral("/broken.png");
    testsupport::writeFile(broken.toStdString(), "not a picture");
    EXPECT_FALSE(layer->fittedSize(broken, fitted));
    layer->setPicture(broken, true);
    ASSERT_TRUE(waitForPictures(*center.pictures()));
    EXPECT_EQ(layer->size(), QSizeF(375, 187));
    EXPECT_TRUE(layer->pictureSize().isEmpty());
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(LayerItemTest, CameraBandAndPictures)
{
    // Preview scale 0.5: the band is 12 pixels, its label 9 points at x 9.
    center.setCanvasSize(QSize(1492, 840));
    CameraLayer* camera = makeLayer<CameraLayer>(QRectF(100, 100, 200, 150), 4.0 / 3);
    camera->setName(QStringLiteral("cam"));
    input.click(camera->pos() + QPointF(100, 75));  // takes the bounds
    camera->showTitleBand();
    EXPECT_EQ(camera->size().height(), 162.0);
    camera->showTitleBand();  // once
    EXPECT_EQ(camera->size().height(), 162.0);

    QImage image(200, 162, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 200, 162), camera->sceneBoundingRect());
    }
    int firstLabelColumn = -1;
    for (int x = 0; x < image.width() && firstLabelColumn < 0; ++x) {
        for (int y = 0; y < 12; ++y) {
            if (qRed(image.pixel(x, y)) > 128)
                firstLabelColumn = x;
        }
    }
    EXPECT_EQ(qAlpha(image.pixel(190, 0)), 255);
    EXPECT_EQ(image.pixel(190, 11), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(190, 12), qRgb(70, 69, 69));  // the background below the band
    EXPECT_GE(firstLabelColumn, 9);
    EXPECT_LE(firstLabelColumn, 11);

    camera->hideTitleBand();
    EXPECT_EQ(camera->size().height(), 150.0);
    camera->hideTitleBand();  // always asks for less
    EXPECT_EQ(camera->size().height(), 138.0);

    // No picture: the no-camera picture on grey; a frame: transparent.
    EXPECT_FALSE(camera->shownPicture().isNull());
    EXPECT_EQ(camera->backgroundColor(), QColor(70, 69, 69, 255));
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::green);
    camera->setPicture(frame);
    EXPECT_EQ(camera->backgroundColor(), QColor(0, 0, 0, 0));
    EXPECT_EQ(camera->shownPicture().size(), QSize(64, 48));
    camera->setPicture(QImage());
    EXPECT_EQ(camera->backgroundColor(), QColor(70, 69, 69, 255));
}

TEST_F(LayerItemTest, CameraChoiceRelaysTheLayerForTheCaptureAspect)
{
    CameraLayer* camera = makeLayer<CameraLayer>(QRectF(100, 50, 200, 150), 4.0 / 3);
    QSignalSpy params(camera, &CameraLayer::sigCameraParamChanged);
    CameraParam param;
    param.device = L"cam0";
    param.deviceWidth = 1280;
    param.deviceHeight = 480;
    camera->setCameraParam(param);
    // 400 wide at the height kept, moved left to stay inside.
    EXPECT_EQ(camera->geometry(), QRectF(0, 50, 400, 150));
    EXPECT_DOUBLE_EQ(camera->aspectRatio(), 1280.0 / 480);
    EXPECT_EQ(params.count(), 1);

    param.deviceWidth = 0;  // no size: geometry and ratio stay
    camera->on_CameraParamChanged(param);
    EXPECT_EQ(camera->geometry(), QRectF(0, 50, 400, 150));
    EXPECT_DOUBLE_EQ(camera->aspectRatio(), 1280.0 / 480);

    CameraLayer* empty = makeLayer<CameraLayer>(QRectF(), 1.0);
    param.deviceWidth = 640;
    empty->setCameraParam(param);
    EXPECT_EQ(empty->geometry(), QRectF());
    EXPECT_EQ(empty->cameraParam().deviceWidth, 640);
}

TEST_F(LayerItemTest, TextLayerTakesItsTextSizePlusMargins)
{
    TextLayer* text = makeLayer<TextLayer>(QRectF(20, 20, 10, 10), 1.0);
    EXPECT_FALSE(text->canEditSize());
    QSignalSpy info(text, &TextLayer::sigInfoChanged);
    QFont font;
    font.setPointSize(28);
    font.setStrikeOut(true);
    text->on_fontOrColorChanged(FontInfoConfig(font, Qt::red), QStringLiteral("Hello live"));
    QSize measured;
    text->measureText(font, QStringLiteral("Hello live"), measured);
    EXPECT_EQ(text->size(), QSizeF(measured.width() + 10, measured.height() + 5));
    EXPECT_EQ(signals_, (std::vector<std::string>{"resized"}));
    ASSERT_EQ(info.count(), 1);
    EXPECT_FALSE(text->fontInfo().font().strikeOut());
    // The preview shows the canvas font scaled: trunc(28 x 746 / 1280) = 16.
    EXPECT_EQ(text->textItem()->font().pointSize(), 16);
    EXPECT_EQ(text->textItem()->toPlainText(), QStringLiteral("Hello live"));

    // Without a canvas size, or below one point, the font is measured as it is.
    QSize unscaled;
    center.setCanvasSize(QSize(0, 0));
    text->measureText(font, QStringLiteral("Hello live"), unscaled);
    EXPECT_GT(unscaled.width(), measured.width());
    QFont tiny = font;
    tiny.setPointSize(1);
    QSize one;
    QSize scaledOne;
    center.setCanvasSize(QSize(1280, 720));
    text->measureText(tiny, QStringLiteral("x"), scaledOne);
    center.setCanvasSize(QSize(0, 0));
    text->measureText(tiny, QStringLiteral("x"), one);
    EXPECT_EQ(scaledOne, one);
}

TEST_F(LayerItemTest, TheMenuActionsReachTheirSignalsAndTheGameMenuHasNoEditOrDelete)
{
    LayerMenu menuObject;
    UIMenu* menu = menuObject.buildMenu();
    QStringList names;
    for (QAction* action : menu->actions())
        names << action->objectName();
    EXPECT_EQ(names, QStringList({"edit", "delete", "tofirst", "tolast", "layermgr"}));
    EXPECT_EQ(menu->objectName(), QStringLiteral("basicMenu"));
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("edit"));  // the key, untranslated here
    std::vector<std::string> fired;
    QObject::connect(&menuObject, &LayerMenu::sigEditTriggered, [&] { fired.push_back("edit"); });
    QObject::connect(&menuObject, &LayerMenu::sigDeleteTriggered, [&] { fired.push_back("delete"); });
    QObject::connect(&menuObject, &LayerMenu::sigToFirstLayer, [&] { fired.push_back("tofirst"); });
    QObject::connect(&menuObject, &LayerMenu::sigToLastLayer, [&] { fired.push_back("tolast"); });
    QObject::connect(&menuObject, &LayerMenu::sigLayermgr, [&] { fired.push_back("layermgr"); });
    for (QAction* action : menu->actions())
        action->trigger();
    EXPECT_EQ(fired, (std::vector<std::string>{"edit", "delete", "tofirst", "tolast", "layermgr"}));
    delete menu;

    // Through a picture layer's right click: each action becomes the
    // layer's request, carrying the layer.
    PicLayer* picture = makeLayer<PicLayer>(QRectF(100, 100, 120, 60), 2.0);
    std::vector<std::string> requests;
    const auto note = [&](const char* what) {
        return [&requests, picture, what](BasicLayer* layer) { requests.push_back(layer == picture ? what : "?"); };
    };
    QObject::connect(picture, &BasicLayer::editLayer, note("edit"));
    QObject::connect(picture, &BasicLayer::needToBeDelete, note("delete"));
    QObject::connect(picture, &BasicLayer::sigToFirstLayer, note("tofirst"));
    QObject::connect(picture, &BasicLayer::sigToLastLayer, note("tolast"));
    QObject::connect(picture, &BasicLayer::sigLayermgr, note("layermgr"));
    QSignalSpy selected(picture, &BasicLayer::activeChanged);
    const auto openedMenu = [&](BasicLayer* layer) {
        input.press(layer->pos() + QPointF(60, 30), Qt::RightButton);
        input.release(layer->pos() + QPointF(60, 30), Qt::RightButton);
        return qobject_cast<UIMenu*>(QApplication::activePopupWidget());
    };
    for (const char* name : {"edit", "delete", "tofirst", "tolast", "layermgr"}) {
        UIMenu* opened = openedMenu(picture);
        ASSERT_NE(opened, nullptr);
        opened->actionByName(QLatin1String(name))->trigger();
        opened->close();
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"edit", "delete", "tofirst", "tolast", "layermgr"}));
    EXPECT_EQ(selected.count(), 5);

    GamePicLayer* game = makeLayer<GamePicLayer>(QRectF(300, 200, 200, 100), 2.0);
    UIMenu* gameMenu = openedMenu(game);
    ASSERT_NE(gameMenu, nullptr);
    names.clear();
    for (QAction* action : gameMenu->actions())
        names << action->objectName();
    EXPECT_EQ(names, QStringList({"tofirst", "tolast", "layermgr"}));
    gameMenu->close();

    // A locked layer opens no menu.
    game->setEditable(false);
    EXPECT_EQ(openedMenu(game), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
