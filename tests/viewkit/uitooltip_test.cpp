/*
 * Moves the real cursor over controls and steps a hand-driven clock, so show delays and repeating
 * checks pass without waiting. The fixture attaches three controls of a small window to the
 * tooltip, and the tests read the result from its view: visibility, owner control, position, text
 * and size. A cursor move has to come before the clock step, since entering a control is what
 * starts its delay. The tooltip object is fetched, not owned, so each test ends by hiding its
 * view.
 */
#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uitooltip.h"
#include "uitooltipview.h"

#include "controltestwindow.h"
#include "manualclock.h"
#include "viewkittuning.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QPointer>
#include <QTextDocument>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;
using viewkittest::ManualClock;
using viewkittest::ScopedToolTipClock;

namespace {

// The XML parser turns the escaped brackets of the second tip into real ones, so that control
// holds literal markup characters in its text.
const QByteArray kTipWindow = R"(
    <UIControl layout="HBox" fixHeight="40" spacing="20">
      <UIButtonControl objectName="first" fixSize="100,36" text="first" toolTip="Copy"/>
      <UIButtonControl objectName="second" fixSize="100,36" text="second" toolTip="主播 &lt;b&gt;小明&lt;/b&gt;"/>
      <UILabelControl objectName="silent" fixSize="100,36" text="no tip"/>
      <UIControl/>
    </UIControl>
    <UIControl/>)";

// The cursor to a point of a control (the platform sends the moves).
void moveCursor(const UIControl* control, const QPointF& local)
{
    // Delivering the pending events here lets the tooltip learn of the move before the caller
    // steps the clock.
    QCursor::setPos(control->mapToGlobal(local.toPoint()));
    QCoreApplication::processEvents();
}

constexpr int kShowDelayMs = viewkit::tuning::toolTipShowDelayMs;
constexpr int kCheckIntervalMs = viewkit::tuning::toolTipCheckIntervalMs;

// Members are destroyed in reverse order: the window goes first, then the scope that put the
// tooltip on the manual clock, then the clock both refer to.
class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tip = toolTipInstance();
        ASSERT_NE(tip, nullptr);
        view = tip->view();
        ASSERT_TRUE(window.isReady());
        first = window.find<UIButtonControl>("first");
        second = window.find<UIButtonControl>("second");
        silent = window.find<UILabelControl>("silent");
        // The casts give the list one element type; button and label pointers together would not
        // deduce one.
        for (UIControl* control : {static_cast<UIControl*>(first), static_cast<UIControl*>(second),
                                   static_cast<UIControl*>(silent)})
            tip->attachWidget(control);
        // The cursor keeps its place from test to test, so it is parked off the controls and the
        // first move of a test is a real entry.
        moveCursorAway();
    }
    void TearDown() override
    {
        view->hide();
    }

    // Rests the mouse for the show delay: the delay has run out.
    void rest()
    {
        // Exactly one more tick proves that a delay was pending and ran out once; without it, a
        // hidden tip could just mean that no timer ran.
        const int delays = clock.singleShotTicks();
        clock.advance(kShowDelayMs);
        EXPECT_EQ(clock.singleShotTicks(), delays + 1);
    }

    // A point on none of the attached controls, far below the 40 pixel high row.
    void moveCursorAway()
    {
        QCursor::setPos(window.window()->mapToGlobal(QPoint(300, 200)));
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    ScopedToolTipClock onClock{clock};
    ControlWindow window{kTipWindow};
    UIToolTip* tip = nullptr;
    UIToolTipView* view = nullptr;
    UIButtonControl* first = nullptr;
    UIButtonControl* second = nullptr;
    UILabelControl* silent = nullptr;
};

} // namespace

TEST_F(ToolTipTest, ShowsBelowTheCursorAfterTheDelayAndHidesOnLeave)
{
    moveCursor(first, QPointF(30, 10));
    // One millisecond short of the delay, then the last one, which pins the exact moment of
    // showing.
    clock.advance(kShowDelayMs - 1);
    EXPECT_FALSE(view->isVisible()) << "not before half a second";
    clock.advance(1);
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), first);
    EXPECT_EQ(view->pos(), QCursor::pos() + QPoint(0, 20));
    // The view holds HTML; reading it through a document gives the text a user sees. The file says
    // "Copy", so the Chinese text shows that it was translated.
    QTextDocument shown;
    shown.setHtml(view->html());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("复制"));

    moveCursor(first, QPointF(60, 20));
    // Three intervals must give three ticks, so the tip stayed because the checks ran and kept it,
    // not because they had stopped.
    const int checks = clock.repeatingTicks();
    clock.advance(3 * kCheckIntervalMs);
    EXPECT_EQ(clock.repeatingTicks(), checks + 3);
    EXPECT_TRUE(view->isVisible()) << "stays while the cursor is on the control";
    moveCursorAway();
    EXPECT_FALSE(view->isVisible());

    // Leaving before the delay shows nothing.
    moveCursor(first, QPointF(30, 10));
    // Half the delay has passed when the cursor leaves; rest() then runs the delay out, and that
    // tick must find nothing to show.
    clock.advance(kShowDelayMs / 2);
    moveCursorAway();
    rest();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ToolTipTest, AnotherControlRestartsTheDelayAndOutsideTextStaysText)
{
    moveCursor(first, QPointF(30, 10));
    rest();
    ASSERT_TRUE(view->isVisible());
    moveCursor(second, QPointF(30, 10));
    EXPECT_FALSE(view->isVisible());
    clock.advance(kShowDelayMs - 1);
    EXPECT_FALSE(view->isVisible()) << "the delay starts again";
    clock.advance(1);
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), second);
    QTextDocument shown;
    shown.setHtml(view->html());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("主播 <b>小明</b>")) << "markup shows as typed";

    // No text, no box.
    moveCursor(silent, QPointF(30, 10));
    rest();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ToolTipTest, LongTextsWrapAt700Pixels)
{
    // The same font measures the text, which grows past 900 pixels and so cannot fit one line of
    // 700.
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(12);
    QString text;
    while (QFontMetricsF(font).horizontalAdvance(text) < 900)
        text += QStringLiteral("streaming tonight ");
    first->setToolTip(text);
    moveCursor(first, QPointF(30, 10));
    rest();
    ASSERT_TRUE(view->isVisible());
    // 700 for the wrapped text and 6 around it.
    EXPECT_EQ(view->width(), 706);
    EXPECT_GT(view->height(), 2 * QFontMetricsF(font).height());

    first->setToolTip(QStringLiteral("short"));
    // Passing over another control makes the return a new entry, so the tip is laid out again and
    // must shrink to the short text.
    moveCursor(second, QPointF(30, 10));
    moveCursor(first, QPointF(30, 10));
    rest();
    ASSERT_TRUE(view->isVisible());
    EXPECT_LT(view->width(), 100);
}

TEST_F(ToolTipTest, AGoneOrHiddenControlTakesItsTooltipAlong)
{
    moveCursor(second, QPointF(30, 10));
    rest();
    ASSERT_TRUE(view->isVisible());
    // The tip must vanish on deletion itself, with no clock step; the cleared pointer keeps the
    // fixture from using the dead control.
    delete second;
    second = nullptr;
    EXPECT_FALSE(view->isVisible());

    // A hidden control: the next check hides its tooltip.
    moveCursor(first, QPointF(30, 10));
    rest();
    ASSERT_TRUE(view->isVisible());
    first->hide();
    clock.advance(kCheckIntervalMs);
    EXPECT_FALSE(view->isVisible());

    // Detached: nothing shows any more.
    first->show();
    tip->detatchWidget(first);
    // The detour leaves the control first, so coming back would be a fresh entry if it were still
    // attached.
    moveCursor(silent, QPointF(30, 10));
    moveCursor(first, QPointF(30, 10));
    rest();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ToolTipTest, ADisabledControlStillTellsItsTooltip)
{
    // Its tooltip is what says why it is disabled, though the scene gives it
    // no events; enabled again, it goes on as before.
    first->setEnabled(false);
    first->setToolTip(QStringLiteral("why"));
    moveCursor(first, QPointF(30, 10));
    rest();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), first);
    moveCursorAway();
    EXPECT_FALSE(view->isVisible());

    first->setEnabled(true);
    moveCursor(first, QPointF(30, 10));
    rest();
    EXPECT_TRUE(view->isVisible());
    moveCursorAway();
    EXPECT_FALSE(view->isVisible());

    // A control that comes into a scene after it was attached.
    auto* late = new UIButtonControl;
    late->setToolTip(QStringLiteral("late"));
    late->setEnabled(false);
    tip->attachWidget(late);
    // Only now does the control join the scene, after being attached and disabled outside any. It
    // takes the label's place, and the label is hidden so that nothing else lies under the cursor.
    late->setParentItem(silent->parentItem());
    late->setGeometry(silent->geometry());
    silent->hide();
    moveCursor(late, QPointF(30, 10));
    rest();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), late);
    moveCursorAway();
    silent->show();
    delete late;
}
