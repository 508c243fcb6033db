// The layer manager inside the engine, offscreen: its rows (with the names
// the engine gives, in Chinese), buttons, check boxes and drags reach the
// preview container and the composition, and the composed frames show the
// new order. Driven through the window's scene.
#include "cmlayer.h"
#include "dialogtestsupport.h"
#include "layermgrviewitem.h"
#include "layerroles.h"
#include "layersmgrwindow.h"
#include "previewcontainer.h"
#include "previewlistcontainer.h"
#include "previewlistwidget.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "qtwait.h"
#include "scenedocument.h"
#include "sceneinput.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "scenetestsupport.h"
#include "tempdir.h"
#include "uibuttoncontrol.h"
#include "uiframecontrol.h"
#include "uidragdropdataformater.h"
#include "uiscrollbarcontrol.h"
#include "previewdefaultlistitem.h"
#include "screenshot.h"
#include "x11input.h"
#include "layerrowdata.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QImage>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;
using viewkittest::SceneInput;

namespace {

// Each two of these colours differ by at least 160 in two channels, far more than the distance of
// 40 within which composedRedGreen counts a pixel as red or green.
constexpr QRgb kDesktop = 0xFF2040C0;
constexpr QRgb kRed = 0xFFE02020;
constexpr QRgb kGreen = 0xFF20E020;

// The game layer, a red picture and a green one over it, half overlapping;
// named "gamepic", "red" and "green", or else by the engine.
std::string sceneXml(const QString& red, const QString& green, bool named)
{
    // An unnamed layer gets no name element at all, not an empty one.
    auto nameOf = [named](const char* name) { return named ? std::string("<name>") + name + "</name>" : ""; };
    // The positions are in preview coordinates: red covers x from 100 to 260 and green from 180 to
    // 340, so they share 80 of their 160 columns. The index is part of the element's name and has
    // to agree with layersnum below.
    auto picture = [&](int index, const QString& path, const char* pos, const char* name) {
        return "<layer" + std::to_string(index) + "><type>1</type><path>" + path.toStdString() +
               "</path><alpha>100</alpha><caneditsize>1</caneditsize><pos>" + pos +
               "</pos><size>160,90</size><combine>1</combine>" + nameOf(name) + "</layer" +
               std::to_string(index) + ">";
    };
    return "<config><layers>"
           "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size><combine>1</combine>" +
           nameOf("gamepic") + "</layer0>" + picture(1, red, "100,100", "red") +
           picture(2, green, "180,100", "green") + "<layersnum>3</layersnum></layers></config>";
}

// Starts the engine on a scene file of three layers and opens the layer manager on it. Rows are
// listed top first but the composition bottom first, so with three layers row r is layer 2 - r
// until something is moved.
class LayersMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene file has to be in place before the scene is started. storedNames is virtual
        // and is asked here, not in a constructor, so the answer of a derived fixture counts.
        writeSceneFile(sceneXml(writePicture(dir.path(), QStringLiteral("red.png"), 320, 180, QColor(kRed)),
                                writePicture(dir.path(), QStringLiteral("green.png"), 320, 180, QColor(kGreen)),
                                storedNames())
                           .c_str());
        engine = std::make_unique<Scenemix>();
        collector = std::make_unique<FrameCollector>(*engine);
        container = startScene(*engine, hostWindow, 1280, 720, 3);
        // A failed assertion in SetUp skips the test body but not TearDown, which therefore has to
        // cope with an input that was not yet created.
        ASSERT_NE(container, nullptr);
        engine->logic()->showLayerManager();
        window = shownWindow<LayersMgrWindow>();
        ASSERT_NE(window, nullptr);
        input = std::make_unique<SceneInput>(*window->scene());
    }
    void TearDown() override
    {
        // The input works on the window's scene, so it goes before the engine is shut down. The
        // collector was built on the engine and is dropped while that object still exists.
        input.reset();
        engine->uninit();
        collector.reset();
        // Objects given to deleteLater wait for an event loop, and none runs between two tests.
        // Deleting them here keeps an old window from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Whether the scene file names its layers.
    virtual bool storedNames() const { return true; }
    SceneDocument* scene() { return engine->logic()->scene(); }
    // The composition's layer names, bottom first, with "-" for a hidden one.
    QStringList composition()
    {
        QStringList names;
        for (const auto& layer : scene()->layers()) {
            // A deleted layer is only marked and may still be in the list, so it is left out here.
            if (!layer->isDeleted())
                names << (layer->isVisible() ? QString() : QStringLiteral("-")) + layer->name();
        }
        return names;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (int i = 0; i < window->model()->rowCount(); ++i)
            names << window->model()->item(i)->data(layerroles::kLayerName).toString();
        return names;
    }
    // The handle stays with its layer while rows change places, so a test reads it before the move
    // and compares it with what the signal carries.
    uint handleOf(int row) const { return window->model()->item(row)->data(layerroles::kHandle).toUInt(); }
    UIButtonControl* button(const char* name) const
    {
        return window->findChild<UIButtonControl*>(QString::fromLatin1(name));
    }
    // Edit, Delete, Up, Down: which are enabled, as "EDUd" letters (lower case: disabled).
    QString buttons() const
    {
        QString states;
        // D already stands for Delete, so Down is W: "edUw" means that only Up is enabled. The
        // order is fixed, and mid(2) leaves Up and Down.
        const std::pair<const char*, QChar> all[] = {
            {"editBtn", QLatin1Char('E')}, {"deleteBtn", QLatin1Char('D')}, {"upBtn", QLatin1Char('U')},
            {"downBtn", QLatin1Char('W')}};
        for (const auto& [name, letter] : all)
            states += button(name)->isEnabled() ? letter : letter.toLower();
        return states;
    }
    QPointF rowCentre(int row) const
    {
        // Worked out from the row's present item at each call, because rows move and are rebuilt
        // during a test.
        return SceneInput::centreOf(window->layersList()->viewItemAt(row));
    }
    void clickRow(int row) { input->click(rowCentre(row)); }
    void clickButton(const char* name) { input->click(SceneInput::centreOf(button(name))); }
    // Red and green pixels of the next composed frame.
    std::pair<int, int> composedRedGreen()
    {
        // Read before the push: a frame composed quickly could otherwise be in the count already,
        // and the wait would be for one more that may not come.
        const size_t before = collector->count();
        const std::vector<char> frame = solidFrame(1280, 720, kDesktop);
        engine->pushDesktopFrame(frame.data(), unsigned(frame.size()), 1280, 720, ++timestampMs);
        EXPECT_TRUE(collector->waitForFrames(before + 1, 5000));
        const QImage image = collector->frames().back().image;
        int red = 0;
        int green = 0;
        // Every second pixel of every second line is looked at, a quarter of the picture. A
        // picture layer of 160x90 covers about 274x154 pixels of the output, so the upper one
        // gives roughly 137 * 77 = 10500 hits and the half covered one about half of that.
        for (int y = 0; y < image.height(); y += 2) {
            // Reading the line as QRgb values relies on an image with 32 bits per pixel.
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); x += 2) {
                red += colorDistance(line[x], kRed) < 40;
                green += colorDistance(line[x], kGreen) < 40;
            }
        }
        return {red, green};
    }

    // Members are destroyed from the last to the first, so the collector goes before the engine,
    // and the host window and the directory with the pictures outlast both.
    testsupport::TempDir dir;
    PreviewHostWindow hostWindow;
    std::unique_ptr<Scenemix> engine;
    std::unique_ptr<FrameCollector> collector;
    // This pointer and the window's are borrowed: the fixture does not delete them.
    PreviewContainer* container = nullptr;
    LayersMgrWindow* window = nullptr;
    std::unique_ptr<SceneInput> input;
    unsigned long timestampMs = 0;
};

TEST_F(LayersMgrTest, RowsTopFirstAndTheGameRowCanBeNeitherEditedNorDeleted)
{
    EXPECT_EQ(rowNames(), (QStringList{"green", "red", "gamepic"}));
    for (int row = 0; row < 3; ++row) {
        auto* item = qobject_cast<LayerMgrViewItem*>(window->layersList()->viewItemAt(row));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->size().height(), 30);
        EXPECT_EQ(item->checkBox()->checkState(), Qt::Checked);
        EXPECT_EQ(item->label()->text(), rowNames()[row]);
    }
    // No row is selected when the window opens, so no button has anything to act on.
    EXPECT_EQ(buttons(), QStringLiteral("eduw"));
    QSignalSpy edits(window, &LayersMgrWindow::sigEditLayer);

    clickRow(1);
    EXPECT_EQ(buttons(), QStringLiteral("EDUW"));
    EXPECT_EQ(container->activeLayer(), container->layers()[1]);
    clickRow(2);
    // The game row is the bottom one, so of the four actions moving up is all that remains.
    EXPECT_EQ(buttons(), QStringLiteral("edUw"));
    clickButton("editBtn");  // disabled: nothing
    EXPECT_EQ(edits.count(), 0);

    // A double click on the game row opens its settings; it still cannot go.
    input->doubleClick(rowCentre(2));
    EXPECT_FALSE(button("deleteBtn")->isEnabled());
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<QObject*>(), container->layers()[0]);

    // The Delete key on it asks; the container keeps the game layer.
    QSignalSpy deletes(window, &LayersMgrWindow::sigDeleteLayer);
    // Sent straight to the window, so the test does not depend on keyboard focus. The release of
    // the key is what triggers the request.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(window, &release);
    // The request goes out although the Delete button is disabled for this row; it is refused
    // further on, as the unchanged composition below shows.
    EXPECT_EQ(deletes.count(), 1);
    EXPECT_EQ(buttons(), QStringLiteral("eduw"));
    EXPECT_EQ(composition(), (QStringList{"gamepic", "red", "green"}));
}

TEST_F(LayersMgrTest, UpAndDownSwapTheLayersInTheComposedFrames)
{
    const auto [redBefore, greenBefore] = composedRedGreen();
    ASSERT_GT(greenBefore, redBefore);  // green over red
    QSignalSpy moves(window, &LayersMgrWindow::sigLayoutsMove);

    clickRow(1);  // red
    // Green is still row 0 here; after the click on Up it will be row 1.
    const uint green = handleOf(0);
    clickButton("upBtn");
    EXPECT_EQ(rowNames(), (QStringList{"red", "green", "gamepic"}));
    EXPECT_EQ(window->layersList()->indexSelected(), 0);
    EXPECT_EQ(buttons().mid(2), QStringLiteral("uW"));
    ASSERT_EQ(moves.count(), 1);
    // The signal names the layer that was passed, green, and not the selected red one that the
    // user moved.
    EXPECT_EQ(moves.at(0).at(0).toUInt(), green);
    EXPECT_EQ(moves.at(0).at(1).value<RelayoutLogic::RL_LAYER_MOVE>(), RelayoutLogic::RL_UP);
    EXPECT_EQ(composition(), (QStringList{"gamepic", "green", "red"}));
    const auto [redAfter, greenAfter] = composedRedGreen();
    EXPECT_GT(redAfter, greenAfter);
    // The two pictures are equally large, so whichever lies on top shows the same number of
    // pixels. Equality also proves that red is now wholly uncovered.
    EXPECT_EQ(redAfter, greenBefore);

    clickButton("downBtn");
    EXPECT_EQ(rowNames(), (QStringList{"green", "red", "gamepic"}));
    // The selection stays with the moved layer and not with the row number, so a second click
    // would go on moving the same layer.
    EXPECT_EQ(window->layersList()->indexSelected(), 1);
    EXPECT_EQ(composition(), (QStringList{"gamepic", "red", "green"}));
    // The bottom row cannot go further down.
    clickRow(2);
    clickButton("downBtn");
    EXPECT_EQ(rowNames(), (QStringList{"green", "red", "gamepic"}));
}

TEST_F(LayersMgrTest, TheCheckBoxTakesALayerOutOfTheComposition)
{
    QSignalSpy combines(window, &LayersMgrWindow::sigLayoutsCombine);
    auto* item = qobject_cast<LayerMgrViewItem*>(window->layersList()->viewItemAt(0));
    // Hits the check box inside the row. The row keeps its place and the layer stays in the list,
    // marked "-" as hidden.
    input->click(SceneInput::centreOf(item->checkBox()));
    ASSERT_EQ(combines.count(), 1);
    EXPECT_EQ(combines.at(0).at(0).toUInt(), handleOf(0));
    EXPECT_FALSE(combines.at(0).at(1).toBool());
    EXPECT_FALSE(window->model()->item(0)->data(layerroles::kCombine).toBool());
    EXPECT_EQ(rowNames(), (QStringList{"green", "red", "gamepic"}));
    EXPECT_EQ(composition(), (QStringList{"gamepic", "red", "-green"}));
    EXPECT_EQ(composedRedGreen().second, 0);
}

TEST_F(LayersMgrTest, DeleteRemovesTheLayerAndTheRowsFollow)
{
    clickRow(0);
    clickButton("deleteBtn");
    EXPECT_EQ(composition(), (QStringList{"gamepic", "red"}));
    EXPECT_EQ(rowNames(), (QStringList{"red", "gamepic"}));
    // The selection goes with the deleted row and does not pass to the row that takes its place.
    EXPECT_EQ(buttons(), QStringLiteral("eduw"));
    EXPECT_EQ(composedRedGreen().second, 0);
}

// A real drag needs a real display (the offscreen platform refuses every
// drag): these run in the program built for Xvfb.
bool onRealDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST_F(LayersMgrTest, DraggingTheTopRowOntoTheBottomRowMovesItThereAndBesideTheRowsDoesNothing)
{
    if (!onRealDisplay())
        return;  // no case of this program: scenemix_layersmgr_x11_test runs it
    // Moves the display's real pointer, because the drag follows the window system's mouse and not
    // events sent to the scene.
    viewkittest::XInput mouse;
    ASSERT_TRUE(mouse.isOpen());
    QSignalSpy drops(window, &LayersMgrWindow::sigMoveDropLayer);
    // Read before the drop, which changes the rows these handles belong to.
    const uint top = handleOf(0);
    const uint bottom = handleOf(2);
    // Goes from scene to view to screen coordinates, as the pointer is placed on the screen.
    auto global = [&](const QPointF& scenePos) { return window->mapToGlobal(window->mapFromScene(scenePos)); };
    // The drag runs its own event loop inside the first move; the rest of
    // the gesture comes from inside that loop.
    auto dragRow = [&](int row, const QPoint& to) {
        const QPoint from = global(rowCentre(row));
        mouse.moveTo(from);
        mouse.press();
        // The timer fires inside the drag's own loop, where code after the first move would not
        // yet be reached. The target is copied into the lambda, while the mouse is captured by
        // reference and outlives the drag.
        QTimer::singleShot(100, [&mouse, to] {
            // Stopping 4 pixels short first makes the last step a real movement, so the target
            // sees the pointer move before the button is released.
            mouse.moveTo(to - QPoint(0, 4));
            mouse.moveTo(to);
            mouse.release();
        });
        // The drag starts once the pointer has gone the start distance; 4 more make sure of it.
        // With a distance of 10 the pointer moves 14 pixels.
        mouse.moveTo(from + QPoint(0, QApplication::startDragDistance() + 4));
        // Must last longer than the 100 ms of the timer, or the button could still be down when
        // the next gesture begins.
        testsupport::runEventsFor(300);
    };

    // Below the last row, inside the list: no row, no drop.
    const QRectF listRect = window->layersList()->sceneBoundingRect();
    // Three rows of 30 pixels fill the upper 90, so a point 10 above the list's lower edge lies
    // below them as long as the list is higher than 100.
    dragRow(0, global(QPointF(listRect.center().x(), listRect.bottom() - 10)));
    EXPECT_EQ(drops.count(), 0);
    EXPECT_EQ(rowNames(), (QStringList{"green", "red", "gamepic"}));

    dragRow(0, global(rowCentre(2)));
    ASSERT_TRUE(testsupport::waitFor([&] { return drops.count() == 1; }, 3000));
    EXPECT_EQ(drops.at(0).at(0).toUInt(), top);
    EXPECT_EQ(drops.at(0).at(1).toUInt(), bottom);
    // The dragged row takes the target's place at the end and the rows between move up by one; it
    // is not a swap of the two.
    EXPECT_EQ(rowNames(), (QStringList{"red", "gamepic", "green"}));
    EXPECT_EQ(window->layersList()->indexSelected(), 2);
    EXPECT_EQ(container->activeLayer(), container->layers()[2]);
    EXPECT_EQ(composition(), (QStringList{"green", "gamepic", "red"}));
    // The game layer covers the whole preview, so a picture below it leaves no pixel at all.
    EXPECT_EQ(composedRedGreen().second, 0);  // behind the desktop now
    testsupport::runEventsFor(100);
    viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("layersmgr-after-drop.png"));
}

// Layers the scene file leaves unnamed, as the user's new ones: the names
// the engine gives them in the program's Chinese.
class LayersMgrEngineNamesTest : public LayersMgrTest {
protected:
    bool storedNames() const override { return false; }
};

TEST_F(LayersMgrEngineNamesTest, RowsShowTheEnginesChineseNames)
{
    // Numbers are given in the order of the file, red 1 and green 2, while the rows run from the
    // top, so the higher number comes first.
    EXPECT_EQ(rowNames(), (QStringList{"图片 2", "图片 1", "游戏画面"}));
    if (!onRealDisplay())
        return;
    clickRow(1);
    testsupport::runEventsFor(200);
    EXPECT_TRUE(viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("layersmgr.png")));
    // A row of another kind, selected: the list's own item with its frame.
    window->model()->appendRow(new QStandardItem(QStringLiteral("其他行")));
    clickRow(3);
    testsupport::runEventsFor(200);
    EXPECT_TRUE(
        viewkittest::saveScreenshot(viewkittest::aroundWindow(window), QStringLiteral("layersmgr-default-row.png")));
}

// The list control itself, with the window's list.
class CountingFormater : public UIDragDropDataFormater {
public:
    QMimeData* createMimeData(const QList<QStandardItem*>& items) override
    {
        // Notes how many items were asked for. The null result keeps the list from starting a
        // drag, whose own event loop would otherwise hold the test.
        asked << int(items.size());
        return nullptr;
    }
    QList<int> asked;
};

TEST_F(LayersMgrTest, ListKeysStopAtBothEndsAndAShortDragIsAClick)
{
    PreviewListWidget* list = window->layersList();
    QSignalSpy changes(list, &PreviewListWidget::selectItemChange);
    QSignalSpy clicks(list, &PreviewListWidget::leftButtonClicked);
    clickRow(0);
    ASSERT_EQ(list->indexSelected(), 0);
    // Waits up to 50 ms for a change that is reported late, then clears the spy, so that what is
    // counted next comes from the key alone.
    changes.wait(50);
    changes.clear();
    SceneInput::key(list, Qt::Key_Up);
    changes.wait(50);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list->indexSelected(), 0);
    SceneInput::key(list, Qt::Key_End);
    EXPECT_EQ(list->indexSelected(), 2);
    changes.wait(50);
    changes.clear();
    SceneInput::key(list, Qt::Key_Down);
    changes.wait(50);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list->indexSelected(), 2);

    auto counting = std::make_unique<CountingFormater>();
    // Taken before the ownership moves into the list; it may be used for as long as the list keeps
    // the object.
    CountingFormater* formater = counting.get();
    list->setDragDropDataFormater(std::move(counting));
    clicks.clear();
    const QPointF at = rowCentre(1);
    const int distance = QApplication::startDragDistance();
    input->press(at);
    // Integer halves keep the movement under the start distance: with 10 it is 5 pixels, and the
    // release still counts as a click on row 1.
    input->move(at + QPointF(distance / 2, 0));
    input->release(at + QPointF(distance / 2, 0));
    EXPECT_TRUE(formater->asked.isEmpty());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 1);
    // Far enough: the selected row is asked for; no data, no drag.
    input->press(at);
    input->move(at + QPointF(0, distance + 2));
    input->release(at + QPointF(0, distance + 2));
    // The 1 is the number of items asked for, not the row. The single entry also shows that the
    // short movement before did not ask.
    EXPECT_EQ(formater->asked, QList<int>{1});
}

TEST_F(LayersMgrTest, ForeignDropsAndRowsOfOtherKindsAreNotLayerRows)
{
    // A file dragged in from elsewhere is no row of the list.
    QSignalSpy drops(window->layersList(), &PreviewListWidget::sigDropItem);
    QMimeData data;
    data.setText(QStringLiteral("file:///tmp/x.png"));
    // Enter, move and drop come in the order of a real drag but are sent straight to the scene, so
    // this also works where no display is available.
    for (QEvent::Type type :
         {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop}) {
        QGraphicsSceneDragDropEvent event(type);
        // The point is over an existing row, so it is the data and not the place that keeps the
        // drop from being reported.
        event.setScenePos(rowCentre(2));
        event.setMimeData(&data);
        event.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
        event.setProposedAction(Qt::MoveAction);
        event.setButtons(Qt::LeftButton);
        QApplication::sendEvent(window->scene(), &event);
    }
    EXPECT_EQ(drops.count(), 0);

    // A row without the layer row kind gets the list's default item.
    window->model()->appendRow(new QStandardItem(QStringLiteral("plain")));
    UIAbstractViewItem* plain = window->layersList()->viewItemAt(3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(qobject_cast<LayerMgrViewItem*>(plain), nullptr);
    EXPECT_NE(qobject_cast<PreviewDefaultListItem*>(plain), nullptr);
    // The default item is 24 high against 30 for a layer row, a second sign that the list chose
    // another kind.
    EXPECT_EQ(plain->size().height(), 24);
    // Its selection shows as the list's mask over the whole row.
    auto* frame = plain->findChild<UIFrameControl*>(QStringLiteral("backgroundframeitem"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->imagePath(), QStringLiteral(":/theme/preview/item_selected_mask.png"));
    // Loads the path as an image, since the right name alone would not show that the resource is
    // built in.
    EXPECT_FALSE(QImage(frame->imagePath()).isNull());
    EXPECT_FALSE(frame->isVisible());
    clickRow(3);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), QRectF(QPointF(0, 0), plain->size()));
    clickRow(0);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(LayersMgrTest, AutoScrollWhileTheDragIsAboveStopsAtTheTop)
{
    QList<LayerRowData> rows;
    // Ten rows are more than the list can show, which gives the scroll bar the range this test
    // needs.
    for (int i = 0; i < 10; ++i) {
        LayerRowData row;
        row.type = 1;
        row.handle = LayerHandle(1000 + i);
        row.name = QStringLiteral("row %1").arg(i);
        rows << row;
    }
    window->setLayers(rows);
    PreviewListWidget* list = window->layersList();
    // The assertion on the scroll range needs the new rows laid out, so events are run first.
    testsupport::runEventsFor(50);
    UIScrollBarControl* bar = list->scrollBar();
    ASSERT_GT(bar->maximum(), 30);
    bar->setValue(30);
    QList<int> values;
    // Connected after the bar was set to 30, so that this starting value is not among those
    // recorded.
    QObject::connect(bar, &UIScrollBarControl::valueChanged, list, [&](qreal value) { values << int(value); });
    // 50 pixels above the list's upper edge, where a drag would be held to scroll upwards. The
    // pointer is placed before scrolling starts.
    QCursor::setPos(list->mapToGlobal(QPoint(20, 0)) - QPoint(0, 50));
    list->startAutoScroll();
    ASSERT_TRUE(testsupport::waitFor([&] { return !list->isAutoScrolling(); }, 2000));
    // Steps of 10 lead from 30 to 0. Nothing follows the 0, and isAutoScrolling turned false
    // without the test asking it to stop.
    EXPECT_EQ(values, (QList<int>{20, 10, 0}));
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
