/*
 * Exercises the item view framework through a minimal view that stacks its rows in one column. The
 * model's signals reach ColumnView's overrides, which create items from prototypes and pass them
 * to ColumnContainer for placement. Items created by a RowItem prototype write their hooks into
 * the view's shared log, so tests can check which calls came and in what order. Row heights are
 * fixed at 20 and 4, which makes the expected geometry simple sums. Model ownership, selection,
 * mouse signals and scrolling are tested on top of this.
 */
#include "uiabstractitemcontainer.h"
#include "uiabstractitemview.h"
#include "uiabstractitemview_p.h"
#include "uiabstractviewitem.h"
#include "uiscrollbarcontrol.h"

#include "qtmessagecapture.h"
#include "qtwait.h"
#include "sceneinput.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using viewkittest::SceneInput;

namespace {

// A view item that writes down the hooks the framework calls on it.
class RowItem : public UIAbstractViewItem {
public:
    RowItem(QStandardItem* item, QGraphicsItem* parent, QStringList* log)
        : UIAbstractViewItem(item, parent)
        , m_log(log)
    {
    }
    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override
    {
        // Declines rows marked as separators, so a second prototype can take them.
        if (item && item->data(Qt::UserRole).toBool())
            return nullptr;
        // The prototype hands its own log pointer on, so rows made from it write into the same
        // list, which must outlive them.
        return new RowItem(item, parent, m_log);
    }
    QSizeF calcPreferredSize(qreal width) const override { return QSizeF(width, 20); }
    void dataChanged() override { note("data"); }
    void selectChanged() override { note("select"); }
    void activated() override { note("activated"); }

private:
    void note(const char* what) const
    {
        // The text is read when the hook runs, so a rename is logged under the new name. A null
        // log turns the recording off.
        if (m_log)
            *m_log << QStringLiteral("%1 %2").arg(QLatin1String(what), modelItem() ? modelItem()->text() : QString());
    }
    QStringList* m_log;
};

// Takes whatever row it is offered, so it has to come after RowItem in the prototype list; placed
// first, it would claim the ordinary rows too.
class SeparatorItem : public UIAbstractViewItem {
public:
    SeparatorItem(QStandardItem* item, QGraphicsItem* parent)
        : UIAbstractViewItem(item, parent)
    {
    }
    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override
    {
        return new SeparatorItem(item, parent);
    }
    QSizeF calcPreferredSize(qreal width) const override { return QSizeF(width, 4); }
};

// A column of items, each as high as it likes.
class ColumnContainer : public UIAbstractItemContainer {
public:
    using UIAbstractItemContainer::UIAbstractItemContainer;
    // Ignores the start index and places the whole column again, since a change in one row moves
    // those below it.
    void layoutItems(const QSizeF& size, int) override
    {
        qreal y = 0;
        for (int i = 0; i < viewItemCount(); ++i) {
            UIAbstractViewItem* item = viewItemAt(i);
            const qreal h = item->calcPreferredSize(size.width()).height();
            item->setGeometry(QRectF(0, y, size.width(), h));
            y += h;
        }
        // The container's height becomes the sum of its rows. The scroll range rests on this, and
        // an empty column shrinks to zero.
        resize(size.width(), y);
        ++layouts;
    }
    int layouts = 0;
};

// The least view that keeps its items in step with the model's rows.
class ColumnView : public UIAbstractItemView {
public:
    explicit ColumnView(QGraphicsItem* parent = nullptr)
        : UIAbstractItemView(*new UIAbstractItemViewPrivate, parent)
        , container(new ColumnContainer)
    {
        setContentWidget(container);
        // Order matters: the first prototype that returns an item wins. They have no parent, so
        // the destructor deletes them.
        prototypes << new RowItem(nullptr, nullptr, &log) << new SeparatorItem(nullptr, nullptr);
    }
    ~ColumnView() override { qDeleteAll(prototypes); }

    void modelReset() override { resetItems(); }
    void rowsAboutToBeRemoved(const QModelIndex&, int start, int end) override
    {
        // Items go while the row numbers still match the model. The remaining ones are placed
        // later, in rowsRemoved().
        container->removeViewItems(start, end);
    }
    void rowsRemoved(const QModelIndex&, int start, int) override { container->layoutItems(container->size(), start); }
    void rowsInserted(const QModelIndex&, int start, int end) override
    {
        QList<UIAbstractViewItem*> made;
        for (int row = start; row <= end; ++row)
            made << createViewItem(model()->item(row));
        // No layout call follows here, as the insertion itself brings the geometry up to date; the
        // tests read positions straight after inserting.
        container->insertViewItems(start, made);
    }
    void itemChanged(QStandardItem* item) override
    {
        // viewItemAt() returns null for an index out of range, so a change to a row without an
        // item is passed over.
        if (UIAbstractViewItem* view = container->viewItemAt(item->row()))
            view->dataChanged();
    }
    UIAbstractViewItem* createViewItem(QStandardItem* item) override
    {
        return createFromPrototypes(prototypes, item, container);
    }
    void resetItems() override
    {
        ++resets;
        container->clearViewItems();
        // The old items are cleared first, or the new ones would be appended behind them. Without
        // a model the loop doesn't run and the column stays empty.
        for (int row = 0; model() && row < model()->rowCount(); ++row)
            container->appendViewItem(createViewItem(model()->item(row)));
    }

    ColumnContainer* container;
    QList<UIAbstractViewItem*> prototypes;
    QStringList log;
    int resets = 0;
};

QStandardItemModel* modelOf(int rows, const QString& prefix = QStringLiteral("row"))
{
    // Returned without a parent; setModel() makes the view its owner.
    auto* model = new QStandardItemModel;
    for (int i = 0; i < rows; ++i)
        model->appendRow(new QStandardItem(QStringLiteral("%1 %2").arg(prefix).arg(i)));
    return model;
}

QStringList boundTexts(const ColumnView& view)
{
    QStringList texts;
    // Reads through the items and not the model, so an item bound to the wrong row shows up.
    for (int i = 0; i < view.container->viewItemCount(); ++i)
        texts << view.container->viewItemAt(i)->modelItem()->text();
    return texts;
}

} // namespace

TEST(UIAbstractItemView, SetModelOwnsTheModelAndReleasesTheOneItReplaces)
{
    auto* view = new ColumnView;
    view->resize(100, 60);
    QPointer<QStandardItemModel> first = modelOf(3, "a");
    view->setModel(first);
    EXPECT_EQ(first->parent(), view);
    EXPECT_EQ(view->resets, 1);
    EXPECT_EQ(boundTexts(*view), QStringList({"a 0", "a 1", "a 2"}));
    view->setModel(first);
    // Setting the current model again does nothing, so the reset count stays at 1.
    EXPECT_EQ(view->resets, 1);

    // A null model is refused with a log line.
    {
        testsupport::QtMessageCapture messages;
        view->setModel(nullptr);
        EXPECT_TRUE(messages.contains(QStringLiteral("refused a null model")));
    }
    EXPECT_EQ(view->model(), first);

    // Another model: the items follow it, the old one no longer reaches the
    // view and is released.
    QPointer<QStandardItemModel> second = modelOf(2, "b");
    view->setModel(second);
    EXPECT_EQ(view->resets, 2);
    EXPECT_EQ(boundTexts(*view), QStringList({"b 0", "b 1"}));
    // The replaced model is released by a deferred delete and still exists here. That leaves room
    // to change it and see that the view no longer reacts, before the flush below removes it.
    ASSERT_FALSE(first.isNull());
    first->appendRow(new QStandardItem(QStringLiteral("late")));
    first->removeRows(0, 2);
    EXPECT_EQ(boundTexts(*view), QStringList({"b 0", "b 1"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // A model its owner took back is not released.
    QStandardItemModel keeper;
    // With another parent the model is no longer the view's to release. The keeper deletes it at
    // the end of the test.
    view->model()->setParent(&keeper);
    QPointer<QStandardItemModel> kept = second.data();
    view->setModel(modelOf(1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept.isNull());

    // The view deletes its model with itself.
    QPointer<QStandardItemModel> third = view->model();
    delete view;
    EXPECT_TRUE(third.isNull());
}

TEST(UIAbstractItemView, ItemsFollowInsertedRemovedAndChangedRows)
{
    ColumnView view;
    view.resize(100, 60);
    auto* model = modelOf(6);
    view.setModel(model);
    ASSERT_EQ(view.container->viewItemCount(), 6);

    // Rows 2 to 4 go: the items of rows 0, 1 and 5 are left, bound to their rows.
    model->removeRows(2, 3);
    EXPECT_EQ(boundTexts(view), QStringList({"row 0", "row 1", "row 5"}));
    // Old row 5 is now third, below two rows of 20, which puts it at y = 40.
    EXPECT_EQ(view.container->viewItemAt(2)->geometry(), QRectF(0, 40, 100, 20));
    EXPECT_EQ(view.container->viewItemAt(2)->modelItem(), model->item(2));

    // Inserted rows get items from the first prototype that takes them.
    auto* separator = new QStandardItem(QStringLiteral("sep"));
    separator->setData(true, Qt::UserRole);
    model->insertRow(1, separator);
    model->insertRow(0, new QStandardItem(QStringLiteral("top")));
    EXPECT_EQ(boundTexts(view), QStringList({"top", "row 0", "sep", "row 1", "row 5"}));
    // The separator went in at row 1, and inserting "top" at row 0 pushed it to 2.
    EXPECT_NE(dynamic_cast<SeparatorItem*>(view.container->viewItemAt(2)), nullptr);
    // Three rows lie above: 20 + 20 + 4 = 44. The total height is four rows of 20 plus the
    // separator's 4, or 84.
    EXPECT_EQ(view.container->viewItemAt(3)->geometry(), QRectF(0, 44, 100, 20));
    EXPECT_EQ(view.container->size(), QSizeF(100, 84));
    for (int i = 0; i < view.container->viewItemCount(); ++i)
        EXPECT_EQ(view.container->viewItemAt(i)->parentItem(), view.container);

    view.log.clear();
    model->item(3)->setText(QStringLiteral("renamed"));
    // One rename gives one entry. The log was cleared first so that earlier hooks don't count.
    EXPECT_EQ(view.log, QStringList({"data renamed"}));

    // A reset empties the column.
    model->clear();
    EXPECT_EQ(view.container->viewItemCount(), 0);
    EXPECT_EQ(view.container->size().height(), 0);
}

TEST(UIAbstractViewItem, SelectionCallsItsHooksInOrder)
{
    QStringList log;
    QStandardItem row(QStringLiteral("r"));
    RowItem item(&row, nullptr, &log);
    item.setSelected(true);
    item.setSelected(true);
    item.setSelected(false);
    // The repeated selection skips "select", as the state doesn't change, but still calls
    // "activated". Deselecting calls both hooks again.
    EXPECT_EQ(log, QStringList({"select r", "activated r", "activated r", "select r", "activated r"}));
    EXPECT_FALSE(item.selected());
    item.setHover(true);
    EXPECT_TRUE(item.isHover());
    EXPECT_EQ(item.dragFlag(), UIControl::NotDrag);
    EXPECT_TRUE(item.acceptHoverEvents());
}

TEST(UIAbstractItemContainer, MouseButtonsBecomeIndexSignals)
{
    QGraphicsScene scene;
    auto* view = new ColumnView;
    scene.addItem(view);
    view->resize(100, 100);
    view->setModel(modelOf(3));
    SceneInput input(scene);
    UIAbstractItemContainer* items = view->container;
    QStringList signalsSeen;
    const auto record = [&](const char* name) {
        // The name is captured by value because the returned lambda outlives this call, while the
        // list is captured by reference to collect from the five connections.
        return [&signalsSeen, name](int index) { signalsSeen << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(index); };
    };
    QObject::connect(items, &UIAbstractItemContainer::leftButtonPressed, record("pressed"));
    QObject::connect(items, &UIAbstractItemContainer::leftButtonClicked, record("clicked"));
    QObject::connect(items, &UIAbstractItemContainer::rightButtonClicked, record("right"));
    QObject::connect(items, &UIAbstractItemContainer::contextMenu, record("menu"));
    QObject::connect(items, &UIAbstractItemContainer::leftButtonDoubleClicked, record("double"));

    // Aims at the middle of a row: row 1 spans y 20 to 40, so its point is y = 30.
    const auto rowAt = [&](int row) { return items->mapToScene(QPointF(50, row * 20 + 10)); };
    input.click(rowAt(1));
    input.click(rowAt(2), Qt::RightButton);
    input.doubleClick(rowAt(0));
    // A right click reports the click before the menu. In a double click the second press becomes
    // "double" in place of "pressed", yet its release still counts as a click.
    EXPECT_EQ(signalsSeen, QStringList({"pressed 1", "clicked 1", "right 2", "menu 2", "pressed 0", "clicked 0",
                                        "double 0", "clicked 0"}));

    // Below the last row nothing is hit.
    signalsSeen.clear();
    input.click(items->mapToScene(QPointF(50, 70)));
    input.click(items->mapToScene(QPointF(50, 70)), Qt::RightButton);
    EXPECT_TRUE(signalsSeen.isEmpty());
    // The last row ends at y = 60: half a pixel above still hits row 2, half a pixel below hits
    // nothing.
    EXPECT_EQ(items->indexAtPoint(QPointF(50, 59.5)), 2);
    EXPECT_EQ(items->viewItemAtPoint(QPointF(50, 60.5)), nullptr);
    EXPECT_EQ(items->viewItemAt(3), nullptr);
    EXPECT_EQ(items->viewItemIndex(nullptr), -1);
}

TEST(UIAbstractItemView, AViewScrollsItsItemsWhenTheyOutgrowIt)
{
    ColumnView view;
    view.resize(100, 50);
    view.setModel(modelOf(10));  // 200 high
    // The scroll bar and the narrower layout are checked after events have run, as they need not
    // be ready when setModel() returns.
    testsupport::runEventsFor(20);
    EXPECT_TRUE(view.scrollBar()->isVisible());
    // The range is the part that doesn't fit: 200 - 50 = 150. The visible bar takes 10 pixels of
    // width, leaving the items 90.
    EXPECT_EQ(view.scrollBar()->maximum(), 150);
    EXPECT_EQ(view.container->size().width(), 90);
    view.scrollToEnd();
    // Scrolling moves the container up inside the view, so the end position is the negated
    // maximum.
    EXPECT_EQ(view.container->pos().y(), -150);
}
