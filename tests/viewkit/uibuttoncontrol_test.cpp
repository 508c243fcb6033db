/*
 * Checks the toolkit's push buttons by what they draw, what they emit and where they place their
 * parts. Tests that need a pointer, keys or the layout parser build a window from layout text and
 * send events through it; looks are then read back as one pixel of a grab and turned into a name.
 * The others use bare buttons and read the child label and icon directly. Order matters in the
 * mouse tests, as each step starts from the hover, press and check state the last one left.
 */
#include "uibuttoncontrol.h"
#include "uibuttoncontrolex.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"

#include "controltestwindow.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;
using viewkittest::descendantItem;

namespace {

// The fills of the five looks in the toolkit's button image.
const QRgb kNormal = qRgb(248, 248, 248);
const QRgb kHover = qRgb(255, 243, 234);
const QRgb kPressed = qRgb(255, 220, 196);
const QRgb kDisabled = qRgb(232, 232, 232);
const QRgb kChecked = qRgb(255, 190, 140);

// Matches the exact colour, with no tolerance: a pixel on a border, on text or in a blended area
// gives "?", so the failed comparison prints readable names. The five fills must stay distinct,
// since equal case labels do not compile.
const char* lookName(QRgb fill)
{
    switch (fill) {
    case kNormal: return "normal";
    case kHover: return "hover";
    case kPressed: return "pressed";
    case kDisabled: return "disabled";
    case kChecked: return "checked";
    default: return "?";
    }
}

// The fill the window shows near the button's top-left corner, away from
// its text and border.
std::string lookOf(const ControlWindow& window, UIButtonControl* button)
{
    // The point is in the button's own coordinates and viewPoint turns it into the window's, so
    // the same (6, 6) serves for a button anywhere in the row.
    return lookName(window.grab().pixel(window.viewPoint(button, QPointF(6, 6))));
}

// Reaches the label through the item tree, so a test sees the colour, size and place the child
// really has and not what the button reports about itself.
UILabelControl* labelOf(UIButtonControl* button)
{
    return descendantItem<UILabelControl>(button);
}

UIImageControl* iconOf(UIButtonControl* button)
{
    return descendantItem<UIImageControl>(button);
}

// The empty controls take up the space left over beside and below the fixed-size buttons. With 100
// wide buttons and a spacing of 10, "toggle" starts 110 to the right of where "plain" starts. The
// row is 40 high, so y = 100 in a button's coordinates is well below it.
const QByteArray kButtons = R"(
    <UIControl layout="HBox" fixHeight="40" spacing="10">
      <UIButtonControl objectName="plain" fixSize="100,36" text="ok"/>
      <UIButtonControl objectName="toggle" fixSize="100,36" text="bold" buttonStyle="ButtonCheckable|ButtonTextOnly"/>
      <UIControl/>
    </UIControl>
    <UIControl/>)";

// GoogleTest makes a new fixture for each test, so check marks, focus and pointer state do not
// carry over from one test to the next.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // both pointers without checking them again.
        ASSERT_TRUE(window.isReady());
        plain = window.find<UIButtonControl>("plain");
        toggle = window.find<UIButtonControl>("toggle");
        ASSERT_TRUE(plain && toggle);
    }

    ControlWindow window{kButtons};
    // Both point into the window's control tree and are good only as long as the window lives.
    UIButtonControl* plain = nullptr;
    UIButtonControl* toggle = nullptr;
};

} // namespace

TEST(UIButtonControl, EveryPropertyFromALayoutFile)
{
    ControlWindow window(R"(
        <UIButtonControl objectName="full" fixSize="160,40" imagePath=":/theme/gui_normal_button.png" text="Copy"
                         icon=":/theme/menu/gui_menu_action_checked.png" iconSize="16,16" textColor="255,255,255"
                         enabled="false" acceptCursor="true" checked="true" iconTextSpacing="6"
                         disableStyle="GrayNone" buttonStyle="ButtonCheckable|ButtonTextBesideIcon"
                         spaceMargins="4,2,4,2" fontSize="16"/>
        <UIButtonControlEx objectName="ex" fixSize="80,30" text="select" normalTextColor="85,85,85"
                           hoverTextColor="255,255,255" pressTextColor="255,0,0"/>
        <UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* full = window.find<UIButtonControl>("full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->imagePath(), QStringLiteral(":/theme/gui_normal_button.png"));
    // The layout says "Copy" and the expected text is Chinese, so this needs that translation to
    // be in effect in the test program.
    EXPECT_EQ(full->text(), QStringLiteral("复制"));
    EXPECT_EQ(full->icon(), QStringLiteral(":/theme/menu/gui_menu_action_checked.png"));
    EXPECT_EQ(full->iconSize(), QSizeF(16, 16));
    EXPECT_EQ(full->textColor(), QColor(255, 255, 255));
    EXPECT_FALSE(full->isEnabled());
    EXPECT_TRUE(full->acceptCursor());
    EXPECT_EQ(full->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(full->isChecked());
    EXPECT_EQ(full->iconTextSpacing(), 6);
    EXPECT_EQ(full->disableStyle(), UIButtonControl::GrayNone);
    EXPECT_EQ(full->buttonStyle(), UIButtonControl::ButtonCheckable | UIButtonControl::ButtonTextBesideIcon);
    EXPECT_EQ(full->spaceMargins(), QMargins(4, 2, 4, 2));
    EXPECT_EQ(full->fontSize(), 16);
    // The layout does not set this one; it is what a button has by itself.
    EXPECT_EQ(full->dragFlag(), UIControl::NotDrag);
    // GrayNone keeps the text colour while disabled.
    EXPECT_EQ(labelOf(full)->textColor(), QColor(255, 255, 255));

    auto* ex = window.find<UIButtonControlEx>("ex");
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->normalTextColor(), QColor(85, 85, 85));
    EXPECT_EQ(ex->hoverTextColor(), QColor(255, 255, 255));
    EXPECT_EQ(ex->pressTextColor(), QColor(255, 0, 0));
    // No textColor is given in the layout: at rest the normal colour serves as the text colour.
    EXPECT_EQ(ex->textColor(), QColor(85, 85, 85));
}

TEST_F(ButtonTest, EachLookIsDrawnForTheMouse)
{
    QSignalSpy clicked(plain, &UIButtonControl::clicked);
    QSignalSpy hoverEnter(plain, &UIButtonControl::hoverEnter);
    QSignalSpy hoverLeave(plain, &UIButtonControl::hoverLeave);

    EXPECT_EQ(lookOf(window, plain), "normal");
    window.hover(plain, QPointF(50, 18));
    EXPECT_EQ(lookOf(window, plain), "hover");
    EXPECT_EQ(hoverEnter.count(), 1);
    window.press(plain, QPointF(50, 18));
    EXPECT_EQ(lookOf(window, plain), "pressed");
    // x = 150 is 40 into the neighbouring toggle (150 - 110). The pressed button still gets the
    // move, as it holds the mouse until the release.
    window.drag(plain, QPointF(150, 18));  // out: no longer pressed
    EXPECT_EQ(lookOf(window, plain), "hover");
    window.drag(plain, QPointF(50, 18));  // back in
    EXPECT_EQ(lookOf(window, plain), "pressed");
    window.release(plain, QPointF(50, 18));
    // Leaving and coming back with the button held still makes one click, because the release is
    // inside.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(lookOf(window, plain), "hover");
    window.hoverAway();
    EXPECT_EQ(lookOf(window, plain), "normal");
    // Still one after the whole sequence: the drag out and back in did not count as a leave.
    EXPECT_EQ(hoverLeave.count(), 1);

    window.click(toggle, QPointF(50, 18));
    window.hoverAway();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(lookOf(window, toggle), "checked");
    // Disabled wins over checked in the look but does not clear the check mark, as the look after
    // enabling again shows.
    toggle->setEnabled(false);
    EXPECT_EQ(lookOf(window, toggle), "disabled");
    toggle->setEnabled(true);
    EXPECT_EQ(lookOf(window, toggle), "checked");
}

TEST_F(ButtonTest, AReleaseOutsideClicksNothingAndTheToggleHolds)
{
    QSignalSpy clicked(toggle, &UIButtonControl::clicked);
    QSignalSpy released(toggle, &UIButtonControl::released);
    // The signal is overloaded, so the one that carries the point has to be picked by its argument
    // type.
    QSignalSpy pressed(toggle, qOverload<QPointF>(&UIButtonControl::pressed));

    window.press(toggle, QPointF(50, 18));
    window.drag(toggle, QPointF(50, 100));
    window.release(toggle, QPointF(50, 100));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    // The point is reported in the button's coordinates even when it is outside: y is 100 on a
    // button 36 high.
    EXPECT_EQ(released.first().first().toPointF(), QPointF(50, 100));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(toggle->isChecked());

    window.click(toggle, QPointF(50, 18));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(clicked.count(), 1);

    // Checked: dragged out and back it keeps its look, and released outside
    // it stays checked, showing the checked look again.
    window.press(toggle, QPointF(50, 18));
    window.drag(toggle, QPointF(50, 100));
    window.hoverAway();
    EXPECT_NE(lookOf(window, toggle), "normal");
    window.drag(toggle, QPointF(50, 18));
    // The last move was inside, at (50, 18), and the release is outside. It is the release's own
    // position that decides, so there is no click and the check mark stays.
    window.release(toggle, QPointF(50, 100));
    window.hoverAway();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(lookOf(window, toggle), "checked");
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ButtonTest, KeysClickOnlyAFocusedEnabledButton)
{
    QSignalSpy clicked(plain, &UIButtonControl::clicked);
    plain->QGraphicsItem::setFocus();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_A})
        QTest::keyClick(window.window(), key);
    // Four keys, three clicks: Space, Return and Enter each click once and A does nothing.
    EXPECT_EQ(clicked.count(), 3);
    EXPECT_FALSE(plain->isChecked()) << "keys do not toggle";

    plain->setEnabled(false);
    // Qt gives focus only to enabled items, so this call has no effect and the keys that follow
    // find no button to click.
    plain->QGraphicsItem::setFocus();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(window.window(), key);
    EXPECT_EQ(clicked.count(), 3);
}

TEST(UIButtonControl, TextColourWaitsForTheButtonToBeEnabled)
{
    UIButtonControl button;
    button.resize(100, 30);
    button.setText(QStringLiteral("ok"));
    button.setIcon(QStringLiteral(":/theme/menu/gui_menu_action_checked.png"));
    button.setEnabled(false);
    EXPECT_EQ(labelOf(&button)->textColor(), QColor(Qt::gray));
    EXPECT_EQ(iconOf(&button)->effectColor(), QColor(Qt::gray));
    // Set while disabled, the colour is kept but not shown: the label stays gray until the button
    // is enabled.
    button.setTextColor(QColor(255, 122, 35));
    EXPECT_EQ(labelOf(&button)->textColor(), QColor(Qt::gray));
    button.setEnabled(true);
    EXPECT_EQ(labelOf(&button)->textColor(), QColor(255, 122, 35));
    EXPECT_EQ(iconOf(&button)->effectColor(), QColor(Qt::transparent));
    button.setDisableStyle(UIButtonControl::GrayIcon);
    button.setEnabled(false);
    EXPECT_EQ(labelOf(&button)->textColor(), QColor(255, 122, 35)) << "GrayIcon leaves the text";
}

TEST(UIButtonControl, IconAndTextPlacementsByStyle)
{
    UIButtonControl button;
    button.setText(QStringLiteral("主播"));
    button.setIcon(QStringLiteral(":/theme/menu/gui_menu_action_checked.png"));
    button.setIconSize(QSizeF(16, 16));
    button.setIconTextSpacing(4);
    button.setSpaceMargins(QMargins(10, 4, 10, 4));
    button.resize(140, 40);
    UILabelControl* label = labelOf(&button);
    UIImageControl* icon = iconOf(&button);
    // The parts are placed inside the space margins, so the left and top margins are added to get
    // button coordinates. The (10, 4) here must match the setSpaceMargins call above.
    auto inButton = [&](UIControl* part) { return QRectF(part->mapToParent(QPointF(0, 0)) + QPointF(10, 4), part->size()); };

    // Beside: one centred group, icon first, each part centred vertically.
    const QRectF iconBox = inButton(icon);
    const QRectF textBox = inButton(label);
    EXPECT_TRUE(icon->isVisible() && label->isVisible());
    EXPECT_EQ(iconBox.size(), QSizeF(16, 16));
    EXPECT_EQ(textBox.left(), iconBox.right() + 4);
    // The content area runs from x = 10 to 130 (140 less the right margin), and the gaps on both
    // sides of the group must agree to within a pixel of rounding. With a text 24 wide the group
    // is 16 + 4 + 24 = 44, which leaves 38 on each side.
    EXPECT_LE(qAbs((iconBox.left() - 10) - (130 - textBox.right())), 1.0);
    EXPECT_LE(qAbs(iconBox.center().y() - 20), 1.0);
    EXPECT_LE(qAbs(textBox.center().y() - 20), 1.0);
    // There is room enough, so the text is not shortened.
    EXPECT_EQ(label->shownText(), label->text());

    // Under: the icon above the text, both centred.
    button.setButtonStyle(UIButtonControl::ButtonTextUnderIcon);
    button.resize(140, 60);
    EXPECT_LE(qAbs(inButton(icon).center().x() - 70), 1.0);
    EXPECT_LE(qAbs(inButton(label).center().x() - 70), 1.0);
    EXPECT_EQ(inButton(label).top(), inButton(icon).bottom() + 4);

    button.setButtonStyle(UIButtonControl::ButtonIconOnly);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(label->isVisible());
    // A part shown alone fills the content area: 140 - 10 - 10 = 120 wide and 60 - 4 - 4 = 52
    // high.
    EXPECT_EQ(inButton(icon), QRectF(10, 4, 120, 52));
    button.setButtonStyle(UIButtonControl::ButtonTextOnly);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(inButton(label), QRectF(10, 4, 120, 52));

    // Wider than the content: starts at its left edge, never before.
    button.setButtonStyle(UIButtonControl::ButtonTextBesideIcon);
    button.setText(QStringLiteral("一段比按钮宽得多的文字"));
    button.resize(60, 30);
    // The position is relative to the content area, which is now 60 - 20 = 40 wide. Plain centring
    // would put a group 200 wide at (40 - 200) / 2 = -80 and cut off the icon, so the start is
    // held at 0.
    EXPECT_EQ(icon->pos().x(), 0);
    EXPECT_GE(label->pos().x(), 0);

    // Checkable alone: only the frame image shows.
    UIButtonControl imageToggle;
    imageToggle.setButtonStyle(UIButtonControl::ButtonCheckable);
    imageToggle.resize(30, 30);
    EXPECT_EQ(iconOf(&imageToggle)->size(), QSizeF(0, 0));
    EXPECT_EQ(labelOf(&imageToggle)->size(), QSizeF(0, 0));
}

TEST(UIButtonControlEx, TextColourFollowsTheLook)
{
    ControlWindow window(R"(
        <UIControl layout="HBox" fixHeight="40">
          <UIButtonControlEx objectName="ex" fixSize="100,36" text="select" normalTextColor="85,85,85"
                             hoverTextColor="255,255,255" pressTextColor="255,0,0"/>
          <UIButtonControlEx objectName="partial" fixSize="100,36" text="only normal" normalTextColor="10,20,30"/>
          <UIControl/>
        </UIControl>
        <UIControl/>)");
    ASSERT_TRUE(window.isReady());
    auto* ex = window.find<UIButtonControlEx>("ex");
    window.hover(ex, QPointF(50, 18));
    EXPECT_EQ(ex->textColor(), QColor(255, 255, 255));
    window.press(ex, QPointF(50, 18));
    EXPECT_EQ(ex->textColor(), QColor(255, 0, 0));
    window.release(ex, QPointF(50, 18));
    // The release leaves the pointer over the button, so the colour goes back to hover and not to
    // normal.
    EXPECT_EQ(ex->textColor(), QColor(255, 255, 255));
    window.hoverAway();
    EXPECT_EQ(ex->textColor(), QColor(85, 85, 85));

    // Colours never set leave the text as it is.
    auto* partial = window.find<UIButtonControlEx>("partial");
    window.hover(partial, QPointF(50, 18));
    window.press(partial, QPointF(50, 18));
    // Read from the label, so this is the colour drawn while hovered and pressed, with just the
    // normal colour set.
    EXPECT_EQ(labelOf(partial)->textColor(), QColor(10, 20, 30));
    window.release(partial, QPointF(50, 18));
}
