#include "uiscrollbarcontrol.h"
#include "uiscrollcontrol.h"
#include "uispacercontrol.h"
#include "uistackedcontrol.h"
#include "xmluibuilder.h"

#include "qtwait.h"
#include "sceneinput.h"
#include "viewkittesthelpers.h"

#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneWheelEvent>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using viewkittest::FixtureDir;
using viewkittest::SceneInput;

namespace {

// Builds a control file into a root control that sits in a scene.
struct Built {
    QGraphicsScene scene;
    UIControl* root = new UIControl;

    explicit Built(const QByteArray& body)
    {
        scene.addItem(root);
        FixtureDir dir;
        const QString path = dir.write("layout.xml", "<ui>" + body + "</ui>");
        EXPECT_TRUE(XmlUIBuilder::createFromFile(path, root));
    }
    template <typename T>
    T* find(const char* name) const
    {
        return root->findChild<T*>(QString::fromLatin1(name));
    }
};

// Lets posted layout requests and the scroll areas' queued updates run.
void settle()
{
    testsupport::runEventsFor(20);
}

UIControl* namedPage(const char* name)
{
    auto* page = new UIControl;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

} // namespace

TEST(UIStackedControl, PagesFromALayoutFileShowOnlyOnceOneIsPicked)
{
    Built built(R"(<UIStackedControl objectName="pages" layout="VBox">
                     <UIControl objectName="login"/><UIControl objectName="settings"/>
                   </UIStackedControl>)");
    auto* pages = built.find<UIStackedControl>("pages");
    ASSERT_NE(pages, nullptr);
    pages->resize(300, 200);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->currentIndex(), -1);
    EXPECT_EQ(pages->layout(), nullptr);  // the attribute made no layout
    UIControl* login = pages->widgetAt(0);
    UIControl* settings = pages->widgetAt(1);
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(pages->widgetAtByName(QStringLiteral("settings")), settings);
    EXPECT_EQ(pages->widgetAtByName(QString()), nullptr);

    pages->setCurrentIndex(1);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(settings->geometry(), QRectF(0, 0, 300, 200));
    pages->setCurrentIndex(5);
    pages->setCurrentIndex(-1);
    EXPECT_EQ(pages->currentIndex(), 1);

    pages->resize(320, 180);
    EXPECT_EQ(settings->geometry(), QRectF(0, 0, 320, 180));
    EXPECT_EQ(login->geometry(), QRectF(0, 0, 320, 180));
}

TEST(UIStackedControl, InsertAndRemoveKeepTheCurrentPage)
{
    UIStackedControl pages;
    UIControl* a = namedPage("a");
    UIControl* b = namedPage("b");
    EXPECT_EQ(pages.insertWidget(-1, a), 0);
    EXPECT_EQ(pages.insertWidget(9, b), 1);  // past the end: appended
    pages.setCurrentIndex(1);

    // Before the current page: the same page stays current.
    UIControl* c = namedPage("c");
    EXPECT_EQ(pages.insertWidget(0, c), 0);
    EXPECT_EQ(pages.currentIndex(), 2);
    EXPECT_EQ(pages.widgetAt(2), b);
    // Other negative indexes insert first instead of outside the list.
    UIControl* d = namedPage("d");
    EXPECT_EQ(pages.insertWidget(-5, d), 0);
    EXPECT_EQ(pages.currentIndex(), 3);
    EXPECT_EQ(pages.insertWidget(0, b), 3);  // already a page: stays where it is
    EXPECT_EQ(pages.count(), 4);
    EXPECT_EQ(pages.insertWidget(0, nullptr), -1);

    // Removing before the current page moves the index along; removing the
    // current page leaves none, and the page itself untouched.
    pages.removeItem(c);
    EXPECT_EQ(pages.currentIndex(), 2);
    EXPECT_EQ(pages.widgetAt(2), b);
    pages.removeItem(2);
    EXPECT_EQ(pages.currentIndex(), -1);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->parentItem(), &pages);
    pages.removeItem(7);
    EXPECT_EQ(pages.count(), 2);

    // A page deleted by its owner leaves the list.
    pages.setCurrentIndex(1);
    delete d;
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.widgetAt(0), a);
    EXPECT_EQ(pages.currentIndex(), 0);
    pages.removeAll();
    EXPECT_EQ(pages.count(), 0);
    EXPECT_EQ(pages.currentIndex(), -1);
}

TEST(UISpacerControl, PushesNeighboursApartAndLetsPressesThrough)
{
    Built built(R"(<UIControl objectName="row" layout="HBox">
                     <UIControl objectName="left" fixSize="50,20"/>
                     <UISpacerControl objectName="gap"/>
                     <UIControl objectName="right" fixSize="50,20"/>
                   </UIControl>)");
    auto* row = built.find<UIControl>("row");
    row->resize(300, 20);
    row->layout()->activate();
    EXPECT_EQ(built.find<UIControl>("right")->geometry(), QRectF(250, 0, 50, 20));
    auto* gap = built.find<UISpacerControl>("gap");
    EXPECT_EQ(gap->geometry(), QRectF(50, 0, 200, 20));
    EXPECT_EQ(gap->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_TRUE(gap->flags() & QGraphicsItem::ItemHasNoContents);
}

// The slider's length and place over a 200-pixel groove.
TEST(UIScrollBarControl, SliderGeometryTable)
{
    struct Case {
        qreal minimum, maximum, page, value;
        qreal top, length;
    };
    const Case cases[] = {
        {0, 100, 50, 0, 0, 50.0 * 200 / 300},
        {0, 100, 10, 0, 0, 30},               // never shorter than 30
        {0, 100, 500, 0, 0, 200},             // never longer than the groove
        {0, 100, 50, 100, 200 - 50.0 * 200 / 300, 50.0 * 200 / 300},
        {0, 100, 10, 50, 85, 30},
        {50, 150, 10, 100, 85, 30},           // a range not starting at 0
        {-60, 0, 10, -30, 85, 30},
        {5, 5, 10, 5, 0, 30},                 // no length: at the top, no division
    };
    for (const Case& c : cases) {
        UIScrollBarControl bar;
        bar.resize(10, 200);
        bar.setRange(c.minimum, c.maximum);
        bar.setPageStep(c.page);
        bar.setValue(c.value);
        const QRectF slider = bar.sliderRect();
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " page " << c.page << " value " << c.value);
        EXPECT_NEAR(slider.top(), c.top, 1e-9);
        EXPECT_NEAR(slider.height(), c.length, 1e-9);
        EXPECT_EQ(slider.width(), 10);
    }
}

TEST(UIScrollBarControl, ValueIsClampedAndSignalledOncePerChange)
{
    UIScrollBarControl bar;
    bar.resize(10, 200);
    bar.setRange(0, 100);
    bar.setPageStep(50);
    QSignalSpy changed(&bar, &UIInternalScrollBarControl::valueChanged);
    bar.setValue(150);
    EXPECT_EQ(bar.value(), 100);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toReal(), 100);
    bar.setValue(100);
    bar.setValue(100 + 1e-13);
    EXPECT_EQ(changed.count(), 1);

    // A range that shrinks below the value takes the value along.
    bar.setRange(0, 40);
    EXPECT_EQ(bar.value(), 40);
    EXPECT_EQ(changed.count(), 2);

    // Both ends 0: no slider, and the bar hides itself.
    bar.setRange(0, 0);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(bar.sliderRect().isEmpty());
    bar.setRange(0, 100);
    EXPECT_TRUE(bar.isVisible());
}

TEST(UIScrollBarControl, WheelStepsOnceANotchHasAddedUp)
{
    QGraphicsScene scene;
    auto* bar = new UIScrollBarControl;
    scene.addItem(bar);
    bar->resize(10, 200);
    bar->setRange(0, 1000);
    bar->setPageStep(100);
    bar->setSingleStep(40);
    bar->setValue(500);
    SceneInput input(scene);
    const QPointF over = SceneInput::centreOf(bar);

    struct Step {
        int delta;
        qreal value;
    };
    const Step steps[] = {
        {60, 500},    // half a notch: nothing yet
        {60, 460},    // the other half: one step up
        {120, 420},
        {-120, 460},  // down
        {-30, 460},
        {90, 460},    // a turn back starts a new count
        {30, 420},
        {-240, 460},  // one step per event, however large
    };
    for (const Step& step : steps) {
        input.wheel(over, step.delta);
        EXPECT_EQ(bar->value(), step.value) << "delta " << step.delta;
    }
}

TEST(UIScrollBarControl, DragEndsWhereverTheButtonComesUpAndTheGroovePagesAfterwards)
{
    QGraphicsScene scene;
    auto* bar = new UIScrollBarControl;
    scene.addItem(bar);
    bar->setPos(100, 50);
    bar->resize(10, 200);
    bar->setRange(0, 100);
    bar->setPageStep(50);  // slider 66.7 long, track 133.3
    SceneInput input(scene);

    // Drag the slider down by half the track, then release beside the bar.
    const QPointF grip(105, 50 + 10);
    input.press(grip);
    EXPECT_TRUE(bar->isDragging());
    const qreal track = 200 - bar->sliderRect().height();
    input.move(grip + QPointF(0, track / 2));
    EXPECT_NEAR(bar->value(), 50, 1e-9);
    input.move(grip + QPointF(0, 1000));
    EXPECT_EQ(bar->value(), 100);
    input.move(grip + QPointF(40, -1000));
    EXPECT_EQ(bar->value(), 0);
    input.release(grip + QPointF(60, 20));
    EXPECT_FALSE(bar->isDragging());

    // A press on the groove below the slider pages forward, and keeps
    // paging on its timer until the slider reaches the pointer.
    input.press(QPointF(105, 50 + 190));
    EXPECT_FALSE(bar->isDragging());
    EXPECT_EQ(bar->value(), 50);
    EXPECT_TRUE(testsupport::waitFor([&] { return bar->value() == 100; }, 2000));
    input.move(QPointF(105, 50 + 150));
    EXPECT_EQ(bar->value(), 100);  // not dragging
    input.release(QPointF(105, 50 + 150));

    // Above the slider: one page back at once.
    input.press(QPointF(105, 50 + 5));
    EXPECT_EQ(bar->value(), 50);
    input.release(QPointF(105, 50 + 5));
    testsupport::runEventsFor(300);
    EXPECT_EQ(bar->value(), 50);  // the release stopped the repeat
}

TEST(UIScrollControl, TallContentGetsTheBarAndShortContentDoesNot)
{
    Built built(R"(<UIScrollControl objectName="list" layout="VBox" spacing="4" margins="2,3,2,3">
                     <UIControl fixHeight="40"/><UIControl fixHeight="40"/><UIControl fixHeight="40"/>
                     <UIControl objectName="fourth" fixHeight="40" itemSpacing="10"/><UIControl fixHeight="40"/>
                   </UIScrollControl>)");
    auto* list = built.find<UIScrollControl>("list");
    ASSERT_NE(list, nullptr);
    QSignalSpy barShown(list, &UIScrollAreaControl::scrollBarVisible);
    list->resize(200, 100);
    settle();

    // 5 x 40, spacings 4, 4, 4, 10 and the margins: 228 high.
    auto* layout = static_cast<QGraphicsLinearLayout*>(list->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->count(), 5);
    EXPECT_EQ(list->spacing(), 4);
    EXPECT_EQ(list->margins(), QMargins(2, 3, 2, 3));
    auto* fourth = built.find<UIControl>("fourth");
    UIControl* content = fourth->parentWidget() ? static_cast<UIControl*>(fourth->parentWidget()) : nullptr;
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->parentItem(), list);
    EXPECT_EQ(content->size(), QSizeF(190, 228));
    UIScrollBarControl* bar = list->scrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRectF(190, 0, 10, 100));
    EXPECT_EQ(bar->maximum(), 128);
    EXPECT_EQ(bar->pageStep(), 100);
    ASSERT_FALSE(barShown.isEmpty());
    EXPECT_TRUE(barShown.last().at(0).toBool());
    EXPECT_EQ(fourth->geometry().top(), 3 + 3 * 44);

    // Taller area: everything fits, the bar goes and the content takes the width.
    list->resize(200, 300);
    settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(content->size().width(), 200);
    EXPECT_FALSE(barShown.last().at(0).toBool());

    // Scroll to the end, then the area grows: the content comes back down.
    list->resize(200, 100);
    settle();
    list->scrollToEnd();
    EXPECT_EQ(content->pos().y(), -128);
    list->resize(200, 200);
    settle();
    EXPECT_EQ(bar->value(), 28);
    EXPECT_EQ(content->pos().y(), -28);
    list->scrollToBegin();
    EXPECT_EQ(content->pos().y(), 0);
}

TEST(UIScrollControl, ChildrenAddedLaterGrowTheContentAfterTheEvent)
{
    UIScrollControl list;
    list.setLayout(UIControl::VBox);
    list.resize(100, 100);
    settle();
    EXPECT_FALSE(list.scrollBar()->isVisible());
    for (int i = 0; i < 6; ++i) {
        auto* child = new UIControl(&list);
        child->setFixHeight(30);
        list.addItem(child);
    }
    EXPECT_FALSE(list.scrollBar()->isVisible());  // queued: after the current event
    settle();
    EXPECT_TRUE(list.scrollBar()->isVisible());
    EXPECT_EQ(list.scrollBar()->maximum(), 80);

    // Policies take effect at the next size change.
    list.setScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.resize(100, 99);
    EXPECT_FALSE(list.scrollBar()->isVisible());
    list.setScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.resize(100, 400);
    EXPECT_TRUE(list.scrollBar()->isVisible());
    EXPECT_EQ(list.scrollBar()->opacity(), 0.6);
}

TEST(UIScrollControl, WheelScrollsTallContentAndPassesOnWhenThereIsNothingToScroll)
{
    QGraphicsScene scene;
    auto* outer = new UIScrollControl;
    scene.addItem(outer);
    outer->setLayout(UIControl::VBox);
    auto* inner = new UIScrollControl(outer);
    inner->setLayout(UIControl::VBox);
    inner->setFixHeight(100);
    outer->addItem(inner);
    auto* fill = new UIControl(outer);
    fill->setFixHeight(300);
    outer->addItem(fill);
    auto* row = new UIControl(inner);
    row->setFixHeight(150);
    inner->addItem(row);
    outer->resize(200, 200);
    settle();
    SceneInput input(scene);
    QSignalSpy innerMoved(inner, &UIScrollAreaControl::scrollPosChanged);
    QSignalSpy outerMoved(outer, &UIScrollAreaControl::scrollPosChanged);

    // Over the inner list (150 in 100): it scrolls 40 a notch, up to its end.
    const QPointF overInner = SceneInput::centreOf(inner);
    input.wheel(overInner, -120);
    EXPECT_EQ(inner->scrollBar()->value(), 40);
    EXPECT_EQ(row->mapToItem(inner, QPointF(0, 0)).y(), -40);
    input.wheel(overInner, -120);
    EXPECT_EQ(inner->scrollBar()->value(), 50);
    ASSERT_EQ(innerMoved.count(), 2);
    EXPECT_EQ(innerMoved.last().at(0).toInt(), 50);
    EXPECT_TRUE(outerMoved.isEmpty());
    // At its end the wheel goes on to the outer list.
    input.wheel(overInner, -120);
    EXPECT_EQ(inner->scrollBar()->value(), 50);
    EXPECT_EQ(outer->scrollBar()->value(), 40);
    input.wheel(SceneInput::centreOf(inner), 120);
    EXPECT_EQ(inner->scrollBar()->value(), 10);
    EXPECT_EQ(outer->scrollBar()->value(), 40);

    // Content that fits does not scroll and passes the wheel on.
    row->setFixHeight(50);
    settle();
    EXPECT_FALSE(inner->scrollBar()->isVisible());
    input.wheel(SceneInput::centreOf(inner), -120);
    EXPECT_EQ(outer->scrollBar()->value(), 80);
}
