#include "uiframecontrol.h"
#include "uitabcontrol.h"
#include "uitooltip.h"
#include "uitooltipview.h"

#include "controltestwindow.h"
#include "manualclock.h"
#include "viewkittuning.h"

#include <QCursor>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;

// Tabs show their tooltips when the mouse rests on them, and keep their
// hovered look while the tooltip's frames take the hover events.
TEST(UITabControl, TabsShowTheirToolTips)
{
    ControlWindow window(R"(
        <UIControl layout="VBox" margins="20,20,20,20">
          <UITabControl objectName="tabs" fixHeight="30"/>
          <UIControl/>
        </UIControl>)");
    ASSERT_TRUE(window.isReady());
    auto* tabs = window.find<UITabControl>("tabs");
    ASSERT_NE(tabs, nullptr);
    tabs->insertItem(-1, QStringLiteral("消息"), QString(), QStringLiteral("观众的聊天消息"));
    tabs->insertItem(-1, QStringLiteral("礼物"), QString(), QStringLiteral("收到的礼物"));
    tabs->insertItem(-1, QStringLiteral("禁言"), QString(), QString());
    viewkittest::ManualClock clock;
    viewkittest::ScopedToolTipClock onClock(clock);
    UIToolTipView* view = toolTipInstance()->view();
    const auto rest = [&](int tab) {
        const QRectF rect = tabs->tabFrame(tab)->geometry();
        QCursor::setPos(tabs->mapToGlobal(rect.center().toPoint()));
        window.hover(tabs, rect.center());
        window.hover(tabs, rect.center() + QPointF(2, 0));
        // Every delay that falls due meanwhile runs out.
        clock.advance(viewkit::tuning::toolTipShowDelayMs);
    };

    rest(0);
    EXPECT_TRUE(tabs->tabFrame(0)->isHovered());
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), tabs->tabFrame(0));
    EXPECT_TRUE(view->html().contains(QStringLiteral("观众的聊天消息")));

    rest(1);
    EXPECT_FALSE(tabs->tabFrame(0)->isHovered());
    EXPECT_TRUE(tabs->tabFrame(1)->isHovered());
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->control(), tabs->tabFrame(1));

    // A tab without a tooltip shows none, and still looks hovered.
    rest(2);
    EXPECT_TRUE(tabs->tabFrame(2)->isHovered());
    EXPECT_FALSE(tabs->tabFrame(1)->isHovered());
    EXPECT_FALSE(view->isVisible());

    // Clicks still reach the control.
    window.click(tabs, tabs->tabFrame(1)->geometry().center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    window.hoverAway();
    EXPECT_EQ(tabs->tabFrame(2)->isHovered(), false);
    view->hide();
}
