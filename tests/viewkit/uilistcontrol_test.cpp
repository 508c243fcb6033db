#include "uidefaultlistviewitem.h"
#include "uilabelcontrol.h"
#include "uilistcontainer.h"
#include "uilistcontrol.h"
#include "uiscrollbarcontrol.h"

#include "controltestwindow.h"
#include "manualclock.h"
#include "sceneinput.h"
#include "uitooltip.h"
#include "uitooltipview.h"
#include "viewkittuning.h"

#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextDocument>
#include <QGraphicsScene>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <functional>

using viewkittest::ControlWindow;
using viewkittest::SceneInput;

namespace {

constexpr int kRows = 10000;
constexpr int kRowHeight = 24;
// 240 high: ten rows in sight; 200 wide, 190 beside the scroll bar.
constexpr int kViewWidth = 200;
constexpr int kViewHeight = 240;
constexpr int kContentWidth = kViewWidth - 10;
constexpr int kRowsInSight = kViewHeight / kRowHeight;

// An item that counts how often items are made, rebound, shown and hidden,
// to show that scrolling reuses them.
struct ItemCounts {
    int made = 0;
    int rebound = 0;
    int shownOrHidden = 0;
};

class CountedItem : public UIAbstractViewItem {
public:
    CountedItem(QStandardItem* item, QGraphicsItem* parent, ItemCounts* counts)
        : UIAbstractViewItem(item, parent)
        , m_counts(counts)
    {
        if (item)
            ++m_counts->made;
    }
    UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override
    {
        return new CountedItem(item, parent, m_counts);
    }
    QSizeF calcPreferredSize(qreal width) const override { return QSizeF(width, kRowHeight); }
    bool rebind(QStandardItem* item) override
    {
        ++m_counts->rebound;
        setModelItem(item);
        return true;
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemVisibleHasChanged)
            ++m_counts->shownOrHidden;
        return UIAbstractViewItem::itemChange(change, value);
    }

private:
    ItemCounts* m_counts;
};

QStandardItemModel* modelOf(int rows)
{
    auto* model = new QStandardItemModel;
    for (int i = 0; i < rows; ++i)
        model->appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
    return model;
}

void settle()
{
    // The scroll range and the keep-visible scrolling follow after the event.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.addItem(list);
        list->resize(kViewWidth, kViewHeight);
    }

    void show(int rows)
    {
        model = modelOf(rows);
        list->setModel(model);
        settle();
    }

    void scrollTo(qreal value)
    {
        list->scrollBar()->setValue(value);
        settle();
    }

    // The rows that have an item, in order.
    QList<int> rowsWithItems() const
    {
        QList<int> rows;
        for (int i = 0; i < container()->viewItemCount(); ++i) {
            if (list->viewItemAt(i))
                rows << i;
        }
        return rows;
    }

    // Every row with an item is bound to its model row and placed at its
    // place; exactly the rows in sight have items.
    void expectItemsInSight() const
    {
        const int value = int(list->scrollBar()->value());
        const int first = value / kRowHeight;
        const int last = qMin((value + kViewHeight - 1) / kRowHeight, model->rowCount() - 1);
        QList<int> expected;
        for (int row = first; row <= last; ++row)
            expected << row;
        EXPECT_EQ(rowsWithItems(), expected) << "scrolled to " << value;
        for (int row : rowsWithItems()) {
            UIAbstractViewItem* item = list->viewItemAt(row);
            EXPECT_EQ(item->modelItem(), model->item(row)) << row;
            EXPECT_EQ(item->geometry(), QRectF(0, row * kRowHeight, kContentWidth, kRowHeight)) << row;
            EXPECT_TRUE(item->isVisible()) << row;
        }
    }

    UIListContainer* container() const { return list->container(); }

    QGraphicsScene scene;
    UIListControl* list = new UIListControl;
    QStandardItemModel* model = nullptr;
};

TEST_F(ListTest, TenThousandRowsHaveItemsOnlyInSightAndScrollingReusesThem)
{
    ItemCounts counts;
    list->addItemPrototype(new CountedItem(nullptr, nullptr, &counts));
    show(kRows);
    ASSERT_TRUE(list->scrollBar()->isVisible());
    EXPECT_EQ(container()->size(), QSizeF(kContentWidth, kRows * kRowHeight));
    EXPECT_EQ(list->scrollBar()->maximum(), kRows * kRowHeight - kViewHeight);
    expectItemsInSight();
    const int madeAtStart = counts.made;
    EXPECT_LE(madeAtStart, kRowsInSight + 2);

    // Step by step, by pages, to odd places and to the end and back.
    for (qreal value : {24.0, 48.0, 60.0, 240.0, 1000.0, 123456.0, 239760.0, 120000.0, 0.0})
        scrollTo(value), expectItemsInSight();
    // The items of a page that leaves sight pass to the page that comes in,
    // shown all along: neither made, hidden nor shown.
    const ItemCounts beforePage = counts;
    scrollTo(kViewHeight);
    expectItemsInSight();
    EXPECT_EQ(counts.made, beforePage.made);
    EXPECT_EQ(counts.rebound, beforePage.rebound + kRowsInSight);
    EXPECT_EQ(counts.shownOrHidden, beforePage.shownOrHidden);
    scrollTo(0);
    for (int step = 0; step < 400; ++step)
        list->scrollBar()->setValue(list->scrollBar()->value() + kRowHeight * 25);
    settle();
    expectItemsInSight();
    // A few hundred thousand pixels later, still about a screenful of items.
    EXPECT_LE(counts.made, 2 * kRowsInSight + 2);
    EXPECT_GT(counts.rebound, 1000);
}

TEST_F(ListTest, TextsOfRowsScrolledIntoSightAreLaidOutOnceBeforeThePaint)
{
    show(kRows);
    // The label itself: asking the item for it would lay it out.
    const auto shownText = [&](int row) {
        return list->viewItemAt(row)->findChild<UILabelControl*>()->shownText();
    };
    QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
    const auto render = [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        scene.render(&painter, QRectF(), list->sceneBoundingRect());
        return image.copy();
    };
    const QImage firstPage = render();

    // Three pages on before a paint: no text was laid out on the way...
    for (int page = 1; page <= 3; ++page)
        list->scrollBar()->setValue(page * kViewHeight);
    const int top = 3 * kRowsInSight;
    EXPECT_NE(shownText(top), QStringLiteral("row %1").arg(top));
    // ...and a scene painted at once shows the rows now in sight, as it does
    // once the events are through.
    const QImage atOnce = render();
    EXPECT_EQ(shownText(top), QStringLiteral("row %1").arg(top));
    settle();
    EXPECT_TRUE(render() == atOnce);
    EXPECT_FALSE(atOnce == firstPage);

    // As a window paints: the events, then the paint.
    list->scrollBar()->setValue(4 * kViewHeight);
    settle();
    for (int row : rowsWithItems())
        EXPECT_EQ(shownText(row), QStringLiteral("row %1").arg(row));
}

TEST_F(ListTest, SelectionLivesOnInRowsWithoutItems)
{
    show(kRows);
    list->selectIndex(3);
    UIAbstractViewItem* third = list->viewItemAt(3);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->selected());

    scrollTo(5000 * kRowHeight);
    EXPECT_EQ(list->viewItemAt(3), nullptr);
    EXPECT_TRUE(container()->isSelected(3));
    // The item of row 3 now shows another row, unselected.
    for (int row : rowsWithItems())
        EXPECT_FALSE(list->viewItemAt(row)->selected()) << row;

    scrollTo(0);
    ASSERT_NE(list->viewItemAt(3), nullptr);
    EXPECT_TRUE(list->viewItemAt(3)->selected());
    EXPECT_FALSE(list->viewItemAt(4)->selected());
    EXPECT_EQ(list->indexSelected(), 3);

    // Deselecting a row out of sight leaves the current row as it is.
    scrollTo(5000 * kRowHeight);
    list->setSelectIndex(3, false);
    list->setSelectIndex(kRows, true);
    list->setSelectIndex(-1, true);
    EXPECT_FALSE(container()->isSelected(3));
    EXPECT_EQ(list->indexSelected(), 3);
    scrollTo(0);
    EXPECT_FALSE(list->viewItemAt(3)->selected());
}

TEST_F(ListTest, KeysAtBothEndsOfTenThousandRows)
{
    show(kRows);
    QSignalSpy positions(container(), &UIAbstractItemContainer::selectPosChanged);
    const auto key = [&](int code) {
        SceneInput::key(list, code);
        settle();
    };

    key(Qt::Key_Down);  // no current row yet: the first
    EXPECT_EQ(list->indexSelected(), 0);
    key(Qt::Key_Up);  // already at the top
    EXPECT_EQ(list->indexSelected(), 0);
    EXPECT_EQ(positions.count(), 1);

    key(Qt::Key_End);
    EXPECT_EQ(list->indexSelected(), kRows - 1);
    EXPECT_EQ(positions.last().at(0).toInt(), kRows * kRowHeight);
    EXPECT_EQ(list->scrollBar()->value(), kRows * kRowHeight - kViewHeight);
    ASSERT_NE(list->viewItemAt(kRows - 1), nullptr);
    EXPECT_TRUE(list->viewItemAt(kRows - 1)->selected());
    EXPECT_FALSE(container()->isSelected(0));
    expectItemsInSight();
    key(Qt::Key_Down);  // already at the bottom
    EXPECT_EQ(list->indexSelected(), kRows - 1);
    key(Qt::Key_Up);
    EXPECT_EQ(list->indexSelected(), kRows - 2);
    EXPECT_EQ(list->scrollBar()->value(), kRows * kRowHeight - kViewHeight);

    key(Qt::Key_Home);
    EXPECT_EQ(list->indexSelected(), 0);
    EXPECT_EQ(list->scrollBar()->value(), 0);
    EXPECT_TRUE(list->viewItemAt(0)->selected());
    expectItemsInSight();

    // The container, which takes the focus on a click, answers the same keys.
    SceneInput::key(container(), Qt::Key_End);
    settle();
    EXPECT_EQ(list->indexSelected(), kRows - 1);

    // The menu key asks for the current row's menu.
    QSignalSpy menus(list, &UIInternalListControl::rightButtonClicked);
    key(Qt::Key_Menu);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus.at(0).at(0).toInt(), kRows - 1);
}

TEST_F(ListTest, SelectingScrollsJustEnoughToShowTheRow)
{
    show(100);
    QSignalSpy positions(container(), &UIAbstractItemContainer::selectPosChanged);
    QSignalSpy changes(list, &UIInternalListControl::selectItemChange);
    struct Case {
        int from;
        int to;
        int position;  // bottom of the row going down, its top going up
        int scroll;
    };
    // clang-format off
    const Case cases[] = {
        {-1, 2,  3 * kRowHeight,  0},
        { 2, 5,  6 * kRowHeight,  0},
        { 5, 1,  1 * kRowHeight,  0},
        { 1, 20, 21 * kRowHeight, 21 * kRowHeight - kViewHeight},  // bottom edge at the view's
        {20, 15, 15 * kRowHeight, 21 * kRowHeight - kViewHeight},  // in sight: no scrolling
        {15, 3,  3 * kRowHeight,  3 * kRowHeight},                 // top edge at the view's
    };
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_EQ(list->indexSelected(), c.from);
        positions.clear();
        list->selectIndex(c.to);
        settle();
        ASSERT_EQ(positions.count(), 1) << c.to;
        EXPECT_EQ(positions.at(0).at(0).toInt(), c.position) << c.to;
        EXPECT_EQ(list->scrollBar()->value(), c.scroll) << c.to;
        EXPECT_EQ(changes.last().at(1).toInt(), c.position) << c.to;
        EXPECT_EQ(container()->selectedIndexes(), QList<int>({c.to}));
    }
    // -1 only deselects.
    positions.clear();
    list->selectIndex(-1);
    EXPECT_TRUE(container()->selectedIndexes().isEmpty());
    EXPECT_EQ(list->indexSelected(), 3);
    EXPECT_EQ(positions.count(), 0);
}

TEST_F(ListTest, ExtendedSelectionByControlShiftAndTheRightButton)
{
    list->setSelectionMode(UIInternalListControl::MultiSelect);
    show(kRows);
    SceneInput input(scene);
    const auto rowAt = [&](int row) { return container()->mapToScene(QPointF(50, row * kRowHeight + 12)); };
    QSignalSpy multi(list, &UIInternalListControl::rightButtonMultiClicked);
    QSignalSpy right(list, &UIInternalListControl::rightButtonClicked);
    QSignalSpy clicked(list, &UIInternalListControl::leftButtonClicked);

    input.click(rowAt(1));
    input.click(rowAt(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(container()->selectedIndexes(), QList<int>({1, 3}));
    input.click(rowAt(1), Qt::LeftButton, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(container()->selectedIndexes(), QList<int>({3}));
    EXPECT_EQ(list->indexSelected(), 1);
    input.click(rowAt(3), Qt::LeftButton, Qt::ControlModifier);
    input.click(rowAt(5), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(container()->selectedIndexes(), QList<int>({3, 4, 5}));
    EXPECT_EQ(clicked.count(), 1);  // modified clicks are no plain clicks

    // A right release over a selection of three names all three.
    input.click(rowAt(4), Qt::RightButton);
    ASSERT_EQ(multi.count(), 1);
    EXPECT_EQ(multi.at(0).at(0).value<QList<int>>(), QList<int>({3, 4, 5}));
    EXPECT_EQ(right.count(), 0);

    // A plain click on a selected row keeps it alone.
    input.click(rowAt(4));
    EXPECT_EQ(container()->selectedIndexes(), QList<int>({4}));
    input.click(rowAt(4), Qt::RightButton);
    EXPECT_EQ(right.count(), 1);

    // A range reaching far below the rows in sight.
    settle();
    scrollTo(5000 * kRowHeight);
    input.click(rowAt(5005), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(container()->selectedIndexes().size(), 5005 - 4 + 1);
    for (int row : rowsWithItems())
        EXPECT_EQ(list->viewItemAt(row)->selected(), row <= 5005) << row;
    scrollTo(0);
    for (int row : rowsWithItems())
        EXPECT_EQ(list->viewItemAt(row)->selected(), row >= 4) << row;
}

TEST_F(ListTest, RowsInsertedRemovedAndMovedWhileScrolled)
{
    show(kRows);
    const int middle = 5000;
    scrollTo(middle * kRowHeight);
    list->selectIndex(middle + 2);
    settle();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const QStandardItem* selected = model->item(middle + 2);
    const auto currentRow = [&] { return selected ? selected->row() : -1; };
    const Case cases[] = {
        {"rows above go", [&] { model->removeRows(10, 5); }},
        {"rows in sight go", [&] { model->removeRows(middle + 6, 2); }},
        {"rows come above", [&] { model->insertRows(0, 3); }},
        {"a row comes in sight", [&] { model->insertRow(middle + 1, new QStandardItem("new")); }},
        {"a row moves from sight to the top", [&] { model->insertRow(0, model->takeRow(middle + 4)); }},
        {"a row moves from the top into sight", [&] { model->insertRow(middle + 3, model->takeRow(0)); }},
    };
    for (const Case& c : cases) {
        c.change();
        settle();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(container()->viewItemCount(), model->rowCount());
        EXPECT_EQ(container()->size().height(), model->rowCount() * kRowHeight);
        expectItemsInSight();
        // The current row follows its row.
        EXPECT_EQ(list->indexSelected(), currentRow());
        EXPECT_TRUE(container()->isSelected(currentRow()));
    }

    // The current row goes: no current row is left, as none is selected.
    model->removeRow(currentRow());
    selected = nullptr;
    EXPECT_EQ(list->indexSelected(), -1);
    // With another selected row, that one becomes current.
    list->setSelectionMode(UIInternalListControl::MultiSelect);
    container()->toggle(middle);
    container()->toggle(middle + 1);
    model->removeRow(middle + 1);
    EXPECT_EQ(list->indexSelected(), middle);
    expectItemsInSight();
}

TEST_F(ListTest, ItemHeightsTextsAndPrototypes)
{
    // Separator rows get their own item from a prototype in front.
    class SeparatorItem : public UIAbstractViewItem {
    public:
        using UIAbstractViewItem::UIAbstractViewItem;
        UIAbstractViewItem* createItem(QStandardItem* item, QGraphicsItem* parent) override
        {
            return item && item->data(Qt::UserRole).toBool() ? new SeparatorItem(item, parent) : nullptr;
        }
        QSizeF calcPreferredSize(qreal width) const override { return QSizeF(width, 4); }
        bool rebind(QStandardItem* item) override
        {
            if (!item || !item->data(Qt::UserRole).toBool())
                return false;
            setModelItem(item);
            return true;
        }
    };
    list->addItemPrototype(new SeparatorItem(nullptr, nullptr));
    model = modelOf(40);
    for (int row = 0; row < 40; row += 5)
        model->item(row)->setData(true, Qt::UserRole);
    list->setModel(model);
    settle();
    // Every fifth row is 4 high, the others 24: 8 x 4 + 32 x 24.
    EXPECT_EQ(container()->size().height(), 8 * 4 + 32 * 24);
    for (int pass = 0; pass < 2; ++pass) {
        for (int row : rowsWithItems()) {
            UIAbstractViewItem* item = list->viewItemAt(row);
            const bool separator = row % 5 == 0;
            EXPECT_EQ(dynamic_cast<SeparatorItem*>(item) != nullptr, separator) << row;
            EXPECT_EQ(item->size().height(), separator ? 4 : 24) << row;
            if (!separator) {
                EXPECT_EQ(static_cast<UIDefaultListViewItem*>(item)->label()->text(),
                          QStringLiteral("row %1").arg(row));
            }
        }
        // Kept items go back only to rows of their own kind.
        scrollTo(400);
        scrollTo(0);
    }

    // A renamed row shows its new text.
    model->item(1)->setText(QStringLiteral("renamed"));
    EXPECT_EQ(static_cast<UIDefaultListViewItem*>(list->viewItemAt(1))->label()->text(), QStringLiteral("renamed"));

    // A fixed height holds for every row from the next layout on.
    list->setFixItemHeight(40);
    list->resize(kViewWidth + 20, kViewHeight);
    settle();
    EXPECT_EQ(container()->size().height(), 40 * 40);
    for (int row : rowsWithItems())
        EXPECT_EQ(list->viewItemAt(row)->geometry(), QRectF(0, row * 40, kContentWidth + 20, 40)) << row;
}

TEST_F(ListTest, ATallerViewShowsMoreRowsAndAResetEmptiesTheList)
{
    show(50);
    list->selectIndex(2);
    EXPECT_EQ(rowsWithItems().size(), kRowsInSight);
    list->resize(kViewWidth, 2 * kViewHeight);
    settle();
    EXPECT_EQ(rowsWithItems().size(), 2 * kRowsInSight);
    model->clear();
    EXPECT_EQ(container()->viewItemCount(), 0);
    EXPECT_EQ(list->indexSelected(), -1);
    EXPECT_EQ(container()->size().height(), 0);
    SceneInput::key(list, Qt::Key_Down);
    EXPECT_EQ(list->indexSelected(), -1);
}

} // namespace

TEST(UIListControl, FromALayoutFileWithTooltipsAsTextAndTheKeysKeptByTheList)
{
    ControlWindow window(R"(<UIListControl objectName="list" fixSize="240,120"/><UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* list = window.find<UIListControl>("list");
    ASSERT_NE(list, nullptr);
    auto* model = new QStandardItemModel;
    model->appendRow(new QStandardItem(QStringLiteral("<b>Anchor</b> & co")));
    model->appendRow(new QStandardItem(QStringLiteral("second")));
    model->appendRow(new QStandardItem(QStringLiteral("third")));
    list->setModel(model);
    settle();
    auto* first = static_cast<UIDefaultListViewItem*>(list->viewItemAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label()->shownText(), QStringLiteral("<b>Anchor</b> & co"));
    EXPECT_EQ(first->label()->toolTip(), QStringLiteral("<b>Anchor</b> & co"));

    // The row's text shows in its tooltip as typed, never as markup.
    viewkittest::ManualClock clock;
    viewkittest::ScopedToolTipClock onClock(clock);
    UIToolTipView* tip = toolTipInstance()->view();
    QCursor::setPos(first->label()->mapToGlobal(QPoint(20, 12)));
    QCoreApplication::processEvents();
    clock.advance(viewkit::tuning::toolTipShowDelayMs);
    ASSERT_TRUE(tip->isVisible());
    QTextDocument shown;
    shown.setHtml(tip->html());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>Anchor</b> & co"));
    EXPECT_TRUE(tip->html().contains(QStringLiteral("&lt;b&gt;")));
    QCursor::setPos(window.window()->mapToGlobal(QPoint(380, 280)));
    QCoreApplication::processEvents();
    ASSERT_FALSE(tip->isVisible());

    // A click on the text selects the row and leaves the keys with the list.
    window.click(first->label(), QPointF(20, 12));
    EXPECT_EQ(list->indexSelected(), 0);
    QTest::keyClick(window.window(), Qt::Key_Down);
    settle();
    EXPECT_EQ(list->indexSelected(), 1);
    QTest::keyClick(window.window(), Qt::Key_End);
    EXPECT_EQ(list->indexSelected(), 2);
}
