// The region box's rules as pure functions (where a press lands, what one
// paint draws, which part of the window exists) and the placement of the
// windows around it, plus the box itself: what it captures, small picks
// and implausible upload rates.

#include "desktopliveregionboxwidget.h"
#include "regiongeometry.h"
#include "screencapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using regiongeometry::boxAround;

TEST(RegionBox, PressesOnTheBorderResizeAndElsewhereDrag)
{
    const QSize size(400, 300);
    const struct {
        QPoint at;
        HitArea normal;
        HitArea fullScreen;
    } cases[] = {
        {{2, 2}, HitArea::TopLeft, HitArea::TopLeft},
        {{200, 150}, HitArea::Caption, HitArea::Client},
        {{200, 20}, HitArea::Caption, HitArea::Client},
        {{0, 150}, HitArea::Caption, HitArea::Client},
        {{1, 150}, HitArea::Left, HitArea::Left},
        {{4, 150}, HitArea::Left, HitArea::Left},
        {{5, 150}, HitArea::Caption, HitArea::Client},
        {{396, 150}, HitArea::Right, HitArea::Right},
        {{399, 150}, HitArea::Right, HitArea::Right},
        {{200, 3}, HitArea::Top, HitArea::Top},
        {{200, 298}, HitArea::Bottom, HitArea::Bottom},
        {{398, 2}, HitArea::TopRight, HitArea::TopRight},
        {{2, 297}, HitArea::BottomLeft, HitArea::BottomLeft},
        {{399, 299}, HitArea::BottomRight, HitArea::BottomRight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopLiveRegionBoxWidget::hitTest(size, c.at, false), c.normal) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(DesktopLiveRegionBoxWidget::hitTest(size, c.at, true), c.fullScreen) << c.at.x() << "," << c.at.y();
    }
}

TEST(RegionBox, OnlyTheBorderAndTheBandExist)
{
    const QSize size(400, 300);
    const QRegion normal = DesktopLiveRegionBoxWidget::shapeOf(size, false);
    const QRegion full = DesktopLiveRegionBoxWidget::shapeOf(size, true);
    for (const QPoint& border : {QPoint(0, 0), QPoint(4, 150), QPoint(395, 150), QPoint(200, 299)}) {
        EXPECT_TRUE(normal.contains(border)) << border.x() << "," << border.y();
        EXPECT_TRUE(full.contains(border)) << border.x() << "," << border.y();
    }
    EXPECT_TRUE(normal.contains(QPoint(200, 29))) << "the band";
    EXPECT_FALSE(normal.contains(QPoint(200, 30))) << "the captured inside";
    EXPECT_FALSE(normal.contains(QPoint(5, 150)));
    EXPECT_FALSE(full.contains(QPoint(200, 20))) << "no band in full screen";
    EXPECT_TRUE(full.contains(QPoint(50, 50))) << "the information box";
    EXPECT_FALSE(full.contains(QPoint(200, 150)));
}

TEST(RegionBox, PaintRecordShowsLivePartsOnlyWhileLive)
{
    RegionBoxLook look;
    look.size = QSize(640, 400);
    look.viewerCount = 12;
    look.cpuLoad = 37;
    look.uploadKbps = 0;
    look.liveTimeText = QStringLiteral("00:10:00");

    const RegionBoxPaintInfo idle = DesktopLiveRegionBoxWidget::paintInfoFor(look);
    EXPECT_EQ(idle.bandRect, QRect(0, 0, 640, 30));
    EXPECT_EQ(idle.fillColour, QColor(255, 122, 35, 255));
    EXPECT_EQ(idle.titleText, DesktopLiveRegionBoxWidget::tr("screen capture"));
    EXPECT_EQ(idle.titlePos, QPoint(10, 20));
    EXPECT_EQ(idle.statusText, DesktopLiveRegionBoxWidget::tr("viewer count: %1 cpu: %2").arg(12).arg(37));
    EXPECT_EQ(idle.statusPos, QPoint(73, 20));
    EXPECT_TRUE(idle.liveTimeText.isEmpty());
    EXPECT_TRUE(idle.uploadText.isEmpty());
    EXPECT_TRUE(idle.icon.isNull());
    // The 5-pixel pen runs along the middle of the 5-pixel border.
    EXPECT_EQ(idle.borderLines[0], QLine(2, 2, 637, 2));
    EXPECT_EQ(idle.borderLines[2], QLine(2, 397, 637, 397));

    look.live = true;
    look.cpuLoad = -1;
    look.uploadIcon = QPixmap(7, 12);
    const struct {
        unsigned int kbps;
        int iconX;
        int textX;
    } rates[] = {{0, 640 - 118, 640 - 110}, {99, 640 - 128, 640 - 120}, {999, 640 - 135, 640 - 127},
                 {2480, 640 - 140, 640 - 132}};
    for (const auto& rate : rates) {
        look.uploadKbps = rate.kbps;
        const RegionBoxPaintInfo live = DesktopLiveRegionBoxWidget::paintInfoFor(look);
        EXPECT_EQ(live.uploadText, QStringLiteral("%1kb/s").arg(rate.kbps));
        EXPECT_EQ(live.iconPos, QPoint(rate.iconX, 9)) << rate.kbps;
        EXPECT_EQ(live.uploadPos, QPoint(rate.textX, 20)) << rate.kbps;
        EXPECT_EQ(live.liveTimeText, QStringLiteral("(00:10:00)"));
        EXPECT_EQ(live.liveTimePos, QPoint(570, 20));
        EXPECT_EQ(live.statusText, DesktopLiveRegionBoxWidget::tr("viewer count: %1 cpu: detected failed").arg(12));
    }

    look.fullScreen = true;
    const RegionBoxPaintInfo full = DesktopLiveRegionBoxWidget::paintInfoFor(look);
    EXPECT_EQ(full.bandRect, QRect(5, 40, 105, 20));
    EXPECT_EQ(full.fillColour, QColor(92, 92, 92, 255));
    EXPECT_TRUE(full.titleText.isEmpty());
    EXPECT_EQ(full.statusPos, QPoint(10, 53));
    EXPECT_TRUE(full.font.bold());
    EXPECT_TRUE(full.uploadText.isEmpty());
}

// Repaints come far more often than CPU samples: each shows the last
// sample, so the band never reads "failed" right after the box appears.
TEST(RegionBox, RepaintsShowTheLastCpuSample)
{
    DesktopLiveRegionBoxWidget box;
    box.setViewerCount(3);
    box.startCpuCheck();
    const QString failed = DesktopLiveRegionBoxWidget::tr("viewer count: %1 cpu: detected failed").arg(3);
    const QString first = box.paintInfo().statusText;
    EXPECT_NE(first, failed);
    EXPECT_EQ(box.paintInfo().statusText, first);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a span the counters can measure
    box.onCheckCPUUsage();
    EXPECT_NE(box.paintInfo().statusText, failed);
}

TEST(RegionBox, CapturesItsInsideAndExactlyASmallPick)
{
    DesktopLiveRegionBoxWidget box;
    box.setGeometry(QRect(100, 100, 400, 300));
    EXPECT_EQ(box.captureRect(), QRect(105, 130, 390, 265));
    box.setFullScreenMode(true);
    EXPECT_EQ(box.captureRect(), QRect(100, 100, 400, 300));
    box.setFullScreenMode(false);

    // A pick under the box's own minimum: the box shrinks to frame exactly it.
    ASSERT_TRUE(box.startRegionSelect());
    EXPECT_TRUE(box.isSelecting());
    ScreenCapture* picker = box.picker();
    ASSERT_NE(picker, nullptr);
    picker->setSelectedRect(QRect(30, 40, 1, 1));
    picker->confirmCapture();
    EXPECT_FALSE(box.isSelecting());
    EXPECT_EQ(box.captureRect(), QRect(30, 40, 1, 1).translated(picker->geometry().topLeft()));
    EXPECT_EQ(box.frameGeometry(), boxAround(box.captureRect()));

    box.notifyNetUploadBitrate(12000);
    EXPECT_EQ(box.uploadBitrate(), 0u) << "not believed";
    box.notifyNetUploadBitrate(9999);
    EXPECT_EQ(box.uploadBitrate(), 9999u);
    box.setLiving(false);
    EXPECT_EQ(box.uploadBitrate(), 0u);
}

TEST(RegionGeometry, WindowsOnTheDesktopAndTheBoxAroundThem)
{
    const QRect desktop(0, 0, 1920, 1080);
    // A window from (-20, -10) to (2000, 1200), right and bottom exclusive.
    const QRect onDesktop = regiongeometry::onDesktop(QRect(QPoint(-20, -10), QPoint(1999, 1199)), desktop);
    EXPECT_EQ(onDesktop, QRect(QPoint(0, 0), QPoint(1919, 1079)));
    EXPECT_EQ(boxAround(onDesktop), QRect(QPoint(-5, -30), QPoint(1924, 1084)));
    EXPECT_EQ(regiongeometry::insideOf(boxAround(onDesktop)), onDesktop);
    EXPECT_EQ(regiongeometry::onDesktop(QRect(100, 100, 400, 300), desktop), QRect(100, 100, 400, 300));
    EXPECT_TRUE(regiongeometry::onDesktop(QRect(2000, 0, 100, 100), desktop).isEmpty());
}

TEST(RegionGeometry, WindowsAroundTheBoxStayOffTheCapturedArea)
{
    const QRect desktop(0, 0, 1280, 800);
    const QRect box = boxAround(QRect(200, 150, 640, 360)); // (195, 120) to (844, 514)
    EXPECT_EQ(regiongeometry::above(box, 44, 0), QPoint(195, 74));
    EXPECT_EQ(regiongeometry::above(boxAround(QRect(0, 30, 100, 100)), 44, 0), QPoint(-5, 0));
    EXPECT_EQ(regiongeometry::below(box), QPoint(195, 519));

    const QSize tip(200, 50);
    const struct {
        const char* what;
        QRect box;
        QPoint expected;
    } cases[] = {
        {"room above: beside the toolbar", box, QPoint(195 + 286, 68)},
        {"at the top: below, beside the recording indicator", boxAround(QRect(200, 30, 640, 360)),
         QPoint(195 + 130, 399)},
        {"the whole height: inside the top left", QRect(0, 0, 1280, 800), QPoint(5, 5)},
    };
    for (const auto& c : cases) {
        const QPoint at = regiongeometry::statusTip(c.box, tip, desktop, 286, 130);
        EXPECT_EQ(at, c.expected) << c.what;
        if (c.box.height() < desktop.height()) {
            EXPECT_FALSE(QRect(at, tip).intersects(regiongeometry::insideOf(c.box))) << c.what;
        }
    }
}

} // namespace
