#include "uibuttoncontrol.h"
#include "uilabelcontrol.h"
#include "uitooltip.h"
#include "uitooltipview.h"

#include "controltestwindow.h"
#include "qtwait.h"

#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QPointer>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;

namespace {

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
    QCursor::setPos(control->mapToGlobal(local.toPoint()));
    QCoreApplication::processEvents();
}

// Shorter than the show delay, and longer.
void waitShort()
{
    QTest::qWait(250);
}
void waitLong()
{
    QTest::qWait(650);
}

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
        for (UIControl* control : {static_cast<UIControl*>(first), static_cast<UIControl*>(second),
                                   static_cast<UIControl*>(silent)})
            tip->attachWidget(control);
        QCursor::setPos(window.window()->mapToGlobal(QPoint(300, 200)));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        view->hide();
    }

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
    waitShort();
    EXPECT_FALSE(view->isVisible()) << "not before half a second";
    waitLong();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), first);
    EXPECT_EQ(view->pos(), QCursor::pos() + QPoint(0, 20));
    QTextDocument shown;
    shown.setHtml(view->html());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("复制"));

    moveCursor(first, QPointF(60, 20));
    waitLong();
    EXPECT_TRUE(view->isVisible()) << "stays while the cursor is on the control";
    QCursor::setPos(window.window()->mapToGlobal(QPoint(300, 200)));
    EXPECT_TRUE(testsupport::waitFor([&] { return !view->isVisible(); }, 1000));

    // Leaving before the delay shows nothing.
    moveCursor(first, QPointF(30, 10));
    waitShort();
    QCursor::setPos(window.window()->mapToGlobal(QPoint(300, 200)));
    waitLong();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ToolTipTest, AnotherControlRestartsTheDelayAndOutsideTextStaysText)
{
    moveCursor(first, QPointF(30, 10));
    waitLong();
    ASSERT_TRUE(view->isVisible());
    moveCursor(second, QPointF(30, 10));
    EXPECT_FALSE(view->isVisible());
    waitShort();
    EXPECT_FALSE(view->isVisible()) << "the delay starts again";
    waitLong();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), second);
    QTextDocument shown;
    shown.setHtml(view->html());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("主播 <b>小明</b>")) << "markup shows as typed";

    // No text, no box.
    moveCursor(silent, QPointF(30, 10));
    waitLong();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ToolTipTest, LongTextsWrapAt700Pixels)
{
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(12);
    QString text;
    while (QFontMetricsF(font).horizontalAdvance(text) < 900)
        text += QStringLiteral("streaming tonight ");
    first->setToolTip(text);
    moveCursor(first, QPointF(30, 10));
    waitLong();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->width(), 706);
    EXPECT_GT(view->height(), 2 * QFontMetricsF(font).height());

    first->setToolTip(QStringLiteral("short"));
    moveCursor(second, QPointF(30, 10));
    moveCursor(first, QPointF(30, 10));
    waitLong();
    ASSERT_TRUE(view->isVisible());
    EXPECT_LT(view->width(), 100);
}

TEST_F(ToolTipTest, AGoneOrHiddenControlTakesItsTooltipAlong)
{
    moveCursor(second, QPointF(30, 10));
    waitLong();
    ASSERT_TRUE(view->isVisible());
    delete second;
    second = nullptr;
    EXPECT_FALSE(view->isVisible());

    moveCursor(first, QPointF(30, 10));
    waitLong();
    ASSERT_TRUE(view->isVisible());
    first->hide();
    EXPECT_TRUE(testsupport::waitFor([&] { return !view->isVisible(); }, 1500));

    // Detached: nothing shows any more.
    first->show();
    tip->detatchWidget(first);
    moveCursor(silent, QPointF(30, 10));
    moveCursor(first, QPointF(30, 10));
    waitLong();
    EXPECT_FALSE(view->isVisible());
}
