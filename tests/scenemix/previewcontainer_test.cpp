// The preview container inside the engine: its limits, the settings
// windows' answers, dropped pictures, resizing, selection and keys, order
// requests and the layer manager's rows. Offscreen, with the real engine.
#include "cmbasiclayer.h"
#include "cmcameralayer.h"
#include "cmlayer.h"
#include "cmpiclayer.h"
#include "previewcenterdata.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "relayoutlogic.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "tempdir.h"
#include "tipmessagewindow.h"
#include "uilabelcontrol.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;

namespace {

class PreviewContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSceneFile(nullptr);  // the default scene: the game layer
        engine = std::make_unique<Scenemix>();
        auto fakes = std::make_unique<FakeDialogs>();
        dialogs = fakes.get();
        engine->logic()->setLayerDialogs(std::move(fakes));
        engine->sigStopCamera.connect(&stops, &CameraStops::onStop);
        engine->init(25);
    }
    void TearDown() override
    {
        engine->uninit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PreviewContainer* show(bool outputSizeFirst = true)
    {
        if (outputSizeFirst)
            engine->setOutputSize(1280, 720);
        engine->showPreview(hostWindow.host());
        return containerOf(*engine);
    }
    SceneDocument* scene() { return engine->logic()->scene(); }
    std::vector<int> compositionTypes()
    {
        std::vector<int> types;
        for (const auto& layer : scene()->layers()) {
            if (!layer->isDeleted())
                types.push_back(layer->layerType());
        }
        return types;
    }
    // The visible tip window's first line, or nothing.
    static QString shownTip()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* tip = qobject_cast<TipMessageWindow*>(widget);
            if (tip && tip->isVisible())
                return tip->findChild<UILabelControl*>(QStringLiteral("text11"))->text();
        }
        return QString();
    }
    static void drop(QGraphicsScene* scene, const QPointF& at, std::unique_ptr<QMimeData> owned)
    {
        QMimeData* data = owned.get();
        for (QEvent::Type type :
             {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop}) {
            QGraphicsSceneDragDropEvent event(type);
            event.setScenePos(at);
            event.setMimeData(data);
            event.setPossibleActions(Qt::CopyAction);
            event.setProposedAction(Qt::CopyAction);
            event.setButtons(Qt::LeftButton);
            QApplication::sendEvent(scene, &event);
        }
    }
    static std::unique_ptr<QMimeData> urls(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const QString& path : paths)
            list << QUrl::fromLocalFile(path);
        data->setUrls(list);
        return data;
    }

    PreviewHostWindow hostWindow;
    std::unique_ptr<Scenemix> engine;
    FakeDialogs* dialogs = nullptr;  // owned by the logic
    CameraStops stops;
    testsupport::TempDir dir;
};

TEST_F(PreviewContainerTest, LimitsOfTextsCamerasAndTheGameLayer)
{
    PreviewContainer* container = show();
    ASSERT_NE(container, nullptr);
    const FontInfoConfig config(QFont(), Qt::red);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(container->addTextLayer(config, QStringLiteral("t%1").arg(i), QPoint(10, 10 + 40 * i), false),
                  nullptr);
    const QList<BasicLayer*> five = container->layers();
    EXPECT_EQ(container->addTextLayer(config, QStringLiteral("six"), QPoint(10, 10), false), nullptr);
    EXPECT_EQ(shownTip(), QCoreApplication::translate("PreviewContainer", "You can add five words at most!"));
    engine->addTextLayer();  // the facade's way: refused as well
    EXPECT_EQ(container->layers(), five);

    // One camera: a second add returns it, renamed; only a new one tips.
    CameraLayer* camera = container->addCameraLayer(QStringLiteral("cam"), QPoint(400, 200), QSize(160, 120), 100,
                                                    QString(), QSize(640, 480), false, true, false, 0x00FF00, 0.05f,
                                                    0.8f);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(container->addCameraLayer(QStringLiteral("renamed"), QPoint(0, 0), QSize(10, 10), 100, QString(),
                                        QSize(640, 480), false, true, false, 0, 0, 0),
              camera);
    EXPECT_EQ(camera->name(), QStringLiteral("renamed"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownTip(), QString());  // the adds closed the first tip; no new one
    engine->addCameraLayer();
    EXPECT_EQ(container->countLayersOfType(CMLayer::TypeCamera), 1);
    EXPECT_EQ(camera->name(), QStringLiteral("我的摄像头"));
    EXPECT_EQ(shownTip(), QCoreApplication::translate("PreviewContainer", "camera has add."));

    // One game layer: the stored scene's.
    BasicLayer* game = container->layers().front();
    ASSERT_EQ(game->layerType(), CMLayer::TypeGame);
    EXPECT_EQ(container->addGameVideoLayer(QPoint(0, 0), QSize(10, 10), 100), game);
    EXPECT_EQ(container->countLayersOfType(CMLayer::TypeGame), 1);
}

// A closed container goes at the next deferred deletion; the preview may be
// shown again before that, and the old one's going must leave the new one be.
TEST_F(PreviewContainerTest, ShownAgainBeforeTheClosedContainerIsDeletedKeepsTheNewContainer)
{
    QPointer<PreviewContainer> closed = show();
    ASSERT_NE(closed, nullptr);
    int closings = 0;
    QObject::connect(closed.data(), &PreviewContainer::sigAboutToClose, [&] { ++closings; });
    closed->close();
    EXPECT_EQ(engine->logic()->container(), nullptr);
    PreviewContainer* shown = show();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, closed.data());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed.isNull());
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(containerOf(*engine), shown);
    // The composition still draws into the new container's items.
    ASSERT_EQ(shown->layers().size(), 1);
    EXPECT_TRUE(engine->logic()->hasLayerItem(shown->layers().front()));
    for (const auto& layer : scene()->layers())
        EXPECT_EQ(static_cast<CMBasicLayer*>(layer)->item(), shown->layers().front());
    engine->hidePreview();
    EXPECT_EQ(show(), shown);  // no third container
}

TEST_F(PreviewContainerTest, SettingsWindowsConfirmOrDiscardAPendingLayer)
{
    PreviewContainer* container = show();
    engine->addPictureLayer();
    auto* picture = qobject_cast<PicLayer*>(container->layers().back());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->editState(), BasicLayer::EditPending);
    FakeSettingWindow* first = dialogs->last();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, QStringLiteral("image"));
    EXPECT_EQ(first->record->type, 1);
    EXPECT_EQ(first->record->layer, picture);

    // OK without a picture opens the window again; nothing is composed yet.
    first->ok();
    FakeSettingWindow* second = dialogs->last();
    ASSERT_NE(second, first);
    EXPECT_EQ(picture->editState(), BasicLayer::EditPending);
    EXPECT_EQ(compositionTypes(), std::vector<int>({4}));

    // The window shows the chosen file in the layer at once, then OK.
    const QString path = writePicture(dir.path(), QStringLiteral("red.png"), 320, 180, Qt::red);
    picture->on_picChanged(path);
    static_cast<PictureLayerData*>(second->record)->path = path;
    second->ok();
    EXPECT_EQ(compositionTypes(), std::vector<int>({4, 1}));
    EXPECT_EQ(picture->editState(), BasicLayer::EditActive);
    EXPECT_EQ(container->editRecord(), nullptr);
    {
        auto* partner = static_cast<CMPicLayer*>(scene()->layers().back());
        EXPECT_EQ(partner->path(), path);
        EXPECT_EQ(partner->geometry(), picture->geometry());
        EXPECT_EQ(partner->item(), picture);
    }
    EXPECT_EQ(picture->name(), QCoreApplication::translate("PreviewCombineLogic", "pic %1").arg(1));

    // Editing an existing layer: its live changes are undone by Cancel.
    container->on_editLayer(picture);
    picture->setAlpha(40);
    dialogs->last()->cancel();
    EXPECT_EQ(picture->alpha(), 100);
    EXPECT_TRUE(container->layers().contains(picture));

    // A record that is not the one handed out is ignored.
    PictureLayerData foreign;
    foreign.layer = picture;
    container->on_Frames_discarded(&foreign);
    EXPECT_TRUE(container->layers().contains(picture));

    // A new camera has its partner at once; Cancel removes both and stops the camera.
    const int stopsBefore = stops.count;
    engine->addCameraLayer();
    ASSERT_EQ(dialogs->last()->kind, QStringLiteral("camera"));
    EXPECT_EQ(compositionTypes(), std::vector<int>({4, 1, 3}));
    dialogs->last()->cancel();
    EXPECT_EQ(container->countLayersOfType(CMLayer::TypeCamera), 0);
    EXPECT_EQ(compositionTypes(), std::vector<int>({4, 1}));
    EXPECT_GE(stops.count, stopsBefore + 2);
}

TEST_F(PreviewContainerTest, DroppedPicturesBecomeLayersAtTheDropPoint)
{
    PreviewContainer* container = show();
    const QStringList files = {writePicture(dir.path(), QStringLiteral("a.png"), 200, 100, Qt::red),
                               writePicture(dir.path(), QStringLiteral("b.png"), 200, 100, Qt::green),
                               writePicture(dir.path(), QStringLiteral("c.png"), 200, 100, Qt::blue)};
    const QPointF at = container->mapToScene(QPointF(300, 150));
    drop(container->scene(), at, urls(files));

    QStringList paths;
    for (BasicLayer* layer : container->layers()) {
        if (auto* picture = qobject_cast<PicLayer*>(layer)) {
            paths << picture->path();
            EXPECT_EQ(picture->geometry(), QRectF(300, 150, 200, 100));
        }
    }
    EXPECT_EQ(paths, files);
    // Each drop closed the window of the one before, which kept its picture;
    // the last one's window is still open.
    EXPECT_EQ(compositionTypes(), std::vector<int>({4, 1, 1}));
    EXPECT_EQ(container->layers().back()->editState(), BasicLayer::EditPending);
    dialogs->last()->ok();
    EXPECT_EQ(compositionTypes(), std::vector<int>({4, 1, 1, 1}));

    // A file that is no picture ends the drop; the ones before it stay.
    const QString broken = QString::fromStdString(dir.path()) + QStringLiteral("/broken.png");
    testsupport::writeFile(broken.toStdString(), "no picture");
    drop(container->scene(), at, urls({files[0], broken, files[1]}));
    EXPECT_EQ(container->countLayersOfType(CMLayer::TypePicture), 4);

    // Nothing but files, or while user pictures are not allowed, adds nothing.
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("hello"));
    drop(container->scene(), at, std::move(text));
    engine->logic()->centerData()->setUserPicturesAllowed(false);
    drop(container->scene(), at, urls(files));
    EXPECT_EQ(container->countLayersOfType(CMLayer::TypePicture), 4);
}

TEST_F(PreviewContainerTest, ANewIntegerSizeFitsEveryLayer)
{
    PreviewContainer* container = show();
    const QString path = writePicture(dir.path(), QStringLiteral("p.png"), 200, 100, Qt::red);
    PicLayer* picture = container->addPicLayer(path, true, QPoint(300, 50), QSize(200, 100), 100, false);
    TextLayer* text = container->addTextLayer(FontInfoConfig(QFont(), Qt::red), QStringLiteral("hi"),
                                              QPoint(400, 300), false);
    BasicLayer* game = container->layers().front();
    game->setLayerGeometry(QRectF(0, 0, 746, 420));
    game->setAspectRatio(746.0 / 420);
    const QSizeF textSize = text->size();

    engine->setOutputSize(640, 480);  // preview 560 x 420
    EXPECT_EQ(container->size(), QSizeF(560, 420));
    EXPECT_EQ(picture->geometry(), QRectF(0, 50, 200, 100));
    EXPECT_EQ(text->geometry(), QRectF(QPointF(0, 300), textSize));
    // Wider than the preview: shrunk to its width, the ratio kept.
    EXPECT_EQ(game->geometry(), QRectF(0, 0, 560, 315));

    // The same integer size leaves the layers where they are.
    picture->setPos(100, 50);
    engine->setOutputSize(640, 480);
    EXPECT_EQ(picture->pos(), QPointF(100, 50));
}

TEST_F(PreviewContainerTest, SelectionKeysAndDelete)
{
    // Made at the default 752 x 420, then sized for 1280 x 720 (746 wide):
    // a new camera is placed for the width it has now.
    PreviewContainer* container = show(false);
    EXPECT_EQ(container->size(), QSizeF(752, 420));
    engine->setOutputSize(1280, 720);
    engine->addCameraLayer();
    auto* camera = qobject_cast<CameraLayer*>(container->layers().back());
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->pos().x(), 660 * 746.0 / 1280, 1e-9);
    EXPECT_NEAR(camera->pos().y(), 480 * 746.0 / 1280, 1e-9);
    EXPECT_EQ(camera->size().height(), 139.0);
    dialogs->last()->ok();
    EXPECT_EQ(container->activeLayer(), camera);

    BasicLayer* game = container->layers().front();
    game->setLayerGeometry(QRectF(0, 0, 300, 200));
    QGraphicsScene* scene = container->scene();
    const auto press = [&](const QPointF& local) {
        QGraphicsSceneMouseEvent pressEvent(QEvent::GraphicsSceneMousePress);
        pressEvent.setScenePos(container->mapToScene(local));
        pressEvent.setButton(Qt::LeftButton);
        pressEvent.setButtons(Qt::LeftButton);
        QApplication::sendEvent(scene, &pressEvent);
        QGraphicsSceneMouseEvent releaseEvent(QEvent::GraphicsSceneMouseRelease);
        releaseEvent.setScenePos(container->mapToScene(local));
        releaseEvent.setButton(Qt::LeftButton);
        QApplication::sendEvent(scene, &releaseEvent);
    };
    const auto key = [&](QEvent::Type type, int code) {
        QKeyEvent event(type, code, Qt::NoModifier);
        QApplication::sendEvent(scene, &event);
    };

    // Empty canvas deselects; the press gave the container the keys.
    press(QPointF(700, 30));
    EXPECT_EQ(container->activeLayer(), nullptr);
    EXPECT_EQ(scene->focusItem(), container);
    // Locked layers are selected by the container.
    engine->setLayersEditable(false);
    press(camera->geometry().center());
    EXPECT_EQ(container->activeLayer(), camera);
    engine->setLayersEditable(true);
    press(camera->geometry().center());  // takes the bounds for the keys
    const QPointF before = camera->pos();
    key(QEvent::KeyPress, Qt::Key_Left);
    key(QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(camera->pos(), before + QPointF(-1, 1));

    // Delete acts on its release, never on the game layer.
    press(QPointF(100, 100));
    EXPECT_EQ(game->editState(), BasicLayer::EditActive);
    key(QEvent::KeyRelease, Qt::Key_Delete);
    EXPECT_EQ(container->layers().size(), 2);
    press(camera->geometry().center());
    key(QEvent::KeyPress, Qt::Key_Delete);
    EXPECT_EQ(container->layers().size(), 2);
    key(QEvent::KeyRelease, Qt::Key_Delete);
    EXPECT_EQ(container->layers().size(), 1);
    EXPECT_FALSE(engine->logic()->hasLayerItem(camera));
    EXPECT_EQ(compositionTypes(), std::vector<int>({4}));
}

TEST_F(PreviewContainerTest, OrderRequestsAndTheLayerManagerRows)
{
    PreviewContainer* container = show();
    const auto addPicture = [&](const char* name, QColor color) {
        container->addPicLayer(writePicture(dir.path(), QLatin1String(name), 100, 50, color), true, QPoint(50, 50),
                               QSize(100, 50), 100, true);
        dialogs->last()->ok();
        return static_cast<PicLayer*>(container->layers().back());
    };
    PicLayer* first = addPicture("a.png", Qt::red);
    PicLayer* second = addPicture("b.png", Qt::green);
    BasicLayer* game = container->layers().front();
    // Composition index = z value of every item.
    const auto zValues = [&] {
        std::vector<double> z;
        for (BasicLayer* layer : {game, static_cast<BasicLayer*>(first), static_cast<BasicLayer*>(second)})
            z.push_back(layer->zValue());
        return z;
    };
    EXPECT_EQ(zValues(), std::vector<double>({0, 1, 2}));

    first->onToFirstLayer();  // the menu's "tofirst": to the front
    EXPECT_EQ(zValues(), std::vector<double>({0, 2, 1}));
    game->onToFirstLayer();
    EXPECT_EQ(zValues(), std::vector<double>({2, 1, 0}));
    second->onTolastLayer();  // already at the back: nothing
    EXPECT_EQ(zValues(), std::vector<double>({2, 1, 0}));

    // The layer manager: made once, rows in composition order.
    second->onLayermgr();
    engine->logic()->showLayerManager();
    EXPECT_EQ(dialogs->managers.size(), 1u);
    ASSERT_EQ(dialogs->rows.size(), 3);
    EXPECT_EQ(dialogs->rows[0].type, 1);
    EXPECT_EQ(dialogs->rows[0].name, QCoreApplication::translate("PreviewCombineLogic", "pic %1").arg(2));
    EXPECT_EQ(dialogs->rows[2].type, 4);
    {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dialogs->rows[i].handle, scene()->layers()[static_cast<size_t>(i)]->handle());
            EXPECT_NE(dialogs->rows[i].handle, kNoLayerHandle);
            EXPECT_EQ(dialogs->rows[i].combine, 1);
        }
    }
    // Taken out of the composition, a layer's row shows it so; a removal
    // hands the open manager fresh rows.
    engine->logic()->relayout()->on_layoutsCombine(dialogs->rows[1].handle, false);
    EXPECT_FALSE(first->isVisible());
    const int updates = dialogs->rowUpdates;
    container->onDeleteLayerByFrame(second);
    EXPECT_EQ(dialogs->rowUpdates, updates + 1);
    ASSERT_EQ(dialogs->rows.size(), 2);
    EXPECT_EQ(dialogs->rows[0].combine, 0);
}

} // namespace
