/*
 * Tests the tab row inside a graphics scene: how the width is shared, how text and icon are
 * placed, and how the current index, the checked look and the two selection signals go together.
 * Most tests build the small helper struct with a given number of tabs and then act through its
 * simulated mouse and keys or through the control's own methods. The index and the checked look
 * are compared separately, since one could change without the other. One test connects the tabs to
 * a stacked control, and the last one fills them from a layout file and from maps.
 */
#include "uiframecontrol.h"
#include "uistackedcontrol.h"
#include "uitabcontrol.h"
#include "xmluibuilder.h"

#include "sceneinput.h"
#include "viewkittesthelpers.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QSignalSpy>
#include <QtMath>

#include <gtest/gtest.h>

using viewkittest::FixtureDir;
using viewkittest::SceneInput;

namespace {

// A scene with one tab row in it and the input that acts on the scene. The scene must stay
// declared before the input, which is built from it. The scene owns the row once it is added, so
// nothing here deletes it.
struct Tabs {
    QGraphicsScene scene;
    UITabControl* tabs = new UITabControl;
    SceneInput input{scene};

    // An index of -1 appends, so the tab texts follow their indexes. With the default width three
    // tabs are 100 wide each, and their centres lie at 50, 150 and 250.
    explicit Tabs(int count, qreal width = 300)
    {
        scene.addItem(tabs);
        tabs->resize(width, 30);
        for (int i = 0; i < count; ++i)
            tabs->insertItem(-1, QStringLiteral("tab %1").arg(i), QString(), QString());
    }
    // Takes x in the row's own coordinates and uses half the height of 30, so the point is clear
    // of the upper and lower edges.
    QPointF at(qreal x) const { return tabs->mapToScene(QPointF(x, 15)); }
    // Which tabs show the checked look.
    QList<int> checked() const
    {
        QList<int> result;
        for (int i = 0; i < tabs->tabCount(); ++i) {
            if (tabs->tabFrame(i)->isChecked())
                result.append(i);
        }
        return result;
    }
};

// Gives the first text item among the direct children, or null when there is none.
QGraphicsSimpleTextItem* textOf(UIFrameControl* frame)
{
    for (QGraphicsItem* child : frame->childItems()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(child))
            return text;
    }
    return nullptr;
}

} // namespace

TEST(UITabControl, TabsShareTheWidthAndTheHitTestAgreesWithTheLayout)
{
    Tabs row(3, 100);
    // 100 / 3 gives 33 whole pixels for each tab, and the last one also takes the remainder: 100 -
    // 2 * 33 = 34.
    EXPECT_EQ(row.tabs->tabFrame(0)->geometry(), QRectF(0, 0, 33, 30));
    EXPECT_EQ(row.tabs->tabFrame(1)->geometry(), QRectF(33, 0, 33, 30));
    EXPECT_EQ(row.tabs->tabFrame(2)->geometry(), QRectF(66, 0, 34, 30));
    // Every pixel column belongs to the tab whose rectangle holds it.
    for (int x = 0; x < 100; ++x) {
        int expected = -1;
        for (int i = 0; i < 3; ++i) {
            const QRectF frame = row.tabs->tabFrame(i)->geometry();
            // The left edge belongs to a tab and the right edge does not. At x 33 that leaves tab
            // 1 alone, where an inclusive right edge would let tab 0 claim it too.
            if (x >= frame.left() && x < frame.right())
                expected = i;
        }
        // Half a pixel is added to ask inside the column: column 33 is asked at 33.5, away from
        // the border between two tabs.
        EXPECT_EQ(row.tabs->tabAt(QPointF(x + 0.5, 10)), expected) << "x " << x;
    }
    EXPECT_EQ(row.tabs->tabAt(QPointF(-1, 10)), -1);

    // Narrower than the tab count: the last tab takes all.
    row.tabs->resize(2, 30);
    // 2 / 3 gives a width of 0 for the first two tabs, so both pixels go to tab 2, and the hit
    // test must not divide by that 0.
    EXPECT_EQ(row.tabs->tabAt(QPointF(1, 10)), 2);
    // With no tabs there is no width to share, and the answer is -1 as it is outside the row.
    EXPECT_EQ(Tabs(0).tabs->tabAt(QPointF(5, 5)), -1);
}

TEST(UITabControl, InsertKeepsTheCurrentTabWithoutASignal)
{
    Tabs row(2);
    row.tabs->setCurrentIndex(1);
    QSignalSpy changed(row.tabs, &UITabControl::selectChanged);
    EXPECT_EQ(row.tabs->insertItem(0, QStringLiteral("first"), QString(), QString()), 3);  // the count
    // The new tab goes in before the current one, so "tab 1" moves from index 1 to 2. The number
    // changes but the selected tab does not, which is why no signal is expected.
    EXPECT_EQ(row.tabs->currentIndex(), 2);
    EXPECT_EQ(row.tabs->itemText(2), QStringLiteral("tab 1"));
    // 17 is past the end, so the tab is appended and gets index 3.
    EXPECT_EQ(row.tabs->insertItem(17, QStringLiteral("last"), QString(), QString()), 4);
    EXPECT_EQ(row.tabs->itemText(3), QStringLiteral("last"));
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(row.checked(), QList<int>{2});
}

TEST(UITabControl, ClicksAndKeysTable)
{
    enum Action { Click, Key };
    // One input and what must follow from it. None is written as -2 because -1 is a real
    // selectChanged argument, sent when the last tab is removed.
    struct Step {
        Action action;
        int arg;          // tab to click, or key
        int current;      // afterwards
        int changed;      // selectChanged argument, -2 for none
        int onSelected;   // clickedOnSelectedItem argument, -2 for none
    };
    // All steps run on the same row, so each one starts from the tab the step before left current.
    // Moving or adding a step changes what the later ones should expect.
    const Step steps[] = {
        {Click, 1, 1, 1, -2},
        {Click, 1, 1, -2, 1},             // the current tab again
        {Key, Qt::Key_Left, 0, 0, -2},
        {Key, Qt::Key_Up, 0, -2, 0},      // already the first
        {Key, Qt::Key_Down, 1, 1, -2},
        {Key, Qt::Key_Right, 2, 2, -2},
        {Key, Qt::Key_Right, 2, -2, 2},   // already the last
        {Click, 0, 0, 0, -2},
    };
    Tabs row(3);
    row.tabs->setCurrentIndex(0);
    for (const Step& step : steps) {
        // New spies for each step, so that the counts belong to this step alone.
        QSignalSpy changed(row.tabs, &UITabControl::selectChanged);
        QSignalSpy onSelected(row.tabs, &UITabControl::clickedOnSelectedItem);
        if (step.action == Click)
            row.input.click(row.at(step.arg * 100 + 50));
        else
            SceneInput::key(row.tabs, step.arg);
        SCOPED_TRACE(testing::Message() << (step.action == Click ? "click " : "key ") << step.arg);
        EXPECT_EQ(row.tabs->currentIndex(), step.current);
        EXPECT_EQ(row.checked(), QList<int>{step.current});
        // The count is asserted first, because reading entry 0 of an empty spy would be out of
        // range.
        ASSERT_EQ(changed.count(), step.changed == -2 ? 0 : 1);
        if (step.changed != -2) {
            EXPECT_EQ(changed.at(0).at(0).toInt(), step.changed);
        }
        ASSERT_EQ(onSelected.count(), step.onSelected == -2 ? 0 : 1);
        if (step.onSelected != -2) {
            EXPECT_EQ(onSelected.at(0).at(0).toInt(), step.onSelected);
        }
    }
}

TEST(UITabControl, SetCurrentIndexAlwaysSignals)
{
    Tabs row(3);
    QSignalSpy changed(row.tabs, &UITabControl::selectChanged);
    row.tabs->setCurrentIndex(2);
    // The same index again still signals, unlike a click on the current tab, which is reported by
    // clickedOnSelectedItem.
    row.tabs->setCurrentIndex(2);
    row.tabs->setCurrentIndex(7);
    ASSERT_EQ(changed.count(), 3);
    // An index out of range is passed on unchanged, here 7 with three tabs, while the current tab
    // and the checked look stay at 2. A receiver cannot take the argument for a valid index.
    EXPECT_EQ(changed.at(2).at(0).toInt(), 7);
    EXPECT_EQ(row.tabs->currentIndex(), 2);
    EXPECT_EQ(row.checked(), QList<int>{2});
}

// Removing the current tab hands over to the first tab, visibly and with a
// signal, so that a stacked control driven by the tabs follows.
TEST(UITabControl, RemovingTheCurrentTabSwitchesThePage)
{
    struct Case {
        int current, removed;
        int newCurrent;
        bool signalled;
    };
    // A removal before the current tab only renumbers it: with 2 current and 0 removed it becomes
    // 1, the same tab as before, so there is no signal. Removing tab 0 while it is current leaves
    // the number at 0 but selects another tab, and that is signalled.
    const Case cases[] = {
        {0, 0, 0, true},
        {2, 2, 0, true},
        {2, 0, 1, false},   // before the current tab
        {0, 2, 0, false},
        {1, 9, 1, false},   // out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current << " removed " << c.removed);
        Tabs row(3);
        UIStackedControl pages;
        for (int i = 0; i < 3; ++i)
            pages.addItem(new UIControl);
        // Connected before the first selection, so the pages start at the same index as the tabs.
        QObject::connect(row.tabs, &UITabControl::selectChanged, &pages, &UIStackedControl::setCurrentIndex);
        row.tabs->setCurrentIndex(c.current);
        // Made after the first selection, whose signal would otherwise be counted with the
        // removal's.
        QSignalSpy changed(row.tabs, &UITabControl::selectChanged);
        // The page goes before its tab. When removeTab then signals 0, that index already means
        // the new first page. In the case with 9 there is no page to take out.
        if (c.removed < 3)
            pages.removeItem(c.removed);
        row.tabs->removeTab(c.removed);
        EXPECT_EQ(row.tabs->currentIndex(), c.newCurrent);
        EXPECT_EQ(row.checked(), QList<int>{c.newCurrent});
        EXPECT_EQ(changed.count(), c.signalled ? 1 : 0);
        if (c.signalled) {
            EXPECT_EQ(pages.currentIndex(), 0);
            EXPECT_TRUE(pages.widgetAt(0)->isVisible());
        }
    }

    Tabs last(1);
    last.tabs->setCurrentIndex(0);
    QSignalSpy changed(last.tabs, &UITabControl::selectChanged);
    // With the only tab gone there is no first tab to hand over to, so both the index and the
    // signal become -1.
    last.tabs->removeTab(0);
    EXPECT_EQ(last.tabs->tabCount(), 0);
    EXPECT_EQ(last.tabs->currentIndex(), -1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), -1);
}

TEST(UITabControl, HoverMarksTheTabUnderTheMouse)
{
    Tabs row(3);
    row.input.move(row.at(150));
    EXPECT_TRUE(row.tabs->tabFrame(1)->isHovered());
    row.input.move(row.at(250));
    EXPECT_FALSE(row.tabs->tabFrame(1)->isHovered());
    EXPECT_TRUE(row.tabs->tabFrame(2)->isHovered());
    // Leaving the row must clear the mark even though no other tab takes it over.
    row.input.move(QPointF(-50, -50));
    EXPECT_FALSE(row.tabs->tabFrame(2)->isHovered());
}

TEST(UITabControl, TextAndIconPlacement)
{
    FixtureDir dir;
    const QString icon = dir.save("icon.png", viewkittest::filledImage(16, 12, Qt::red));
    Tabs row(0, 200);
    row.tabs->insertItem(-1, QStringLiteral("chat"), icon, QString());
    row.tabs->insertItem(-1, QStringLiteral("gifts"), QString(), QString());
    QGraphicsSimpleTextItem* chat = textOf(row.tabs->tabFrame(0));
    QGraphicsSimpleTextItem* gifts = textOf(row.tabs->tabFrame(1));
    ASSERT_TRUE(chat && gifts);
    EXPECT_EQ(chat->font().family(), QStringLiteral("Microsoft Yahei"));
    EXPECT_EQ(chat->font().pixelSize(), 14);
    // Rounded up to whole pixels, as the expected positions need. With a text 40 wide in a tab of
    // 100, the free space is 100 - 16 - 40 = 44, half of it is 22, and the text starts at 16 + 22
    // + 4 = 42.
    const int chatWidth = qCeil(chat->boundingRect().width());
    // Icon and text centred together, 4 apart.
    EXPECT_EQ(chat->pos().x(), int(16 + (100 - 16 - chatWidth) / 2.0 + 4));
    EXPECT_TRUE(chat->isVisible());
    const int giftsWidth = qCeil(gifts->boundingRect().width());
    EXPECT_EQ(gifts->pos().x(), int((100 - giftsWidth) / 2.0));

    // Too narrow for icon, text and 8 pixels: only the icon, centred.
    row.tabs->resize(2 * (16 + chatWidth + 8), 30);
    // The row's width is twice a tab's. With 8 pixels beside icon and text the text is still
    // hidden, and with 9 it shows, so the two resizes pin the exact limit.
    EXPECT_FALSE(chat->isVisible());
    row.tabs->resize(2 * (16 + chatWidth + 9), 30);
    EXPECT_TRUE(chat->isVisible());

    row.tabs->setItemTextColor(1, QColor(255, 122, 35));
    EXPECT_EQ(row.tabs->itemTextColor(1), QColor(255, 122, 35));
    // There is no tab 5, and an invalid colour says so.
    EXPECT_FALSE(row.tabs->itemTextColor(5).isValid());
    row.tabs->setFontSize(12);
    EXPECT_EQ(row.tabs->fontSize(), 12);
    EXPECT_EQ(Tabs(0).tabs->fontSize(), 12);
}

TEST(UITabControl, FilledFromMapsAndFromALayoutFile)
{
    FixtureDir dir;
    const QString path = dir.write("tabs.xml", R"(<ui><UITabControl objectName="tabs" fixSize="240,32"
        tabImage=":/theme/gui_tab_frame.png" fontSize="13"/></ui>)");
    UIControl root;
    ASSERT_TRUE(XmlUIBuilder::createFromFile(path, &root));
    auto* tabs = root.findChild<UITabControl*>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabImage(), QStringLiteral(":/theme/gui_tab_frame.png"));
    QSignalSpy changed(tabs, &UITabControl::selectChanged);
    // The empty map still makes a tab, one with an empty text, so the count is 3.
    tabs->setData({QVariantMap{{"text", "messages"}, {"toolTip", "all messages"}},
                   QVariantMap{{"text", "gifts"}, {"imagePath", "a.png|b.png"}}, QVariantMap{}});
    // Read by name through the meta-object, so this also checks that the count is a Qt property.
    EXPECT_EQ(tabs->property("tabCount").toInt(), 3);
    EXPECT_EQ(tabs->itemText(0), QStringLiteral("messages"));
    EXPECT_EQ(tabs->itemText(2), QString());
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Filling the row selects tab 0 and signals once for the whole list, not once for each of the
    // three tabs.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    // The default picture holds the five states; the checked one is drawn.
    EXPECT_EQ(tabs->tabFrame(0)->statePath(UIFrameControl::CheckedState), QStringLiteral(":/theme/gui_tab_frame.png"));
}
