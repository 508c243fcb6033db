// The region box's rules as pure functions (where a press lands, what one
// paint draws, which part of the window exists) and the placement of the
// windows around it on its screen, plus the box itself: what it captures,
// small picks and implausible upload rates.

#include "desktopliveregionboxwidget.h"
#include "overlaylayout.h"
#include "polluntil.h"
#include "procstat.h"
#include "regiongeometry.h"
#include "screencapture.h"
#include "screengrab.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using regiongeometry::boxAround;

// The texts as the anchor reads them: through the program's translation,
// which the engine installs while it exists.
class ProgramTranslation {
public:
    ProgramTranslation() : m_engine(Screengrab::sharedInstance()) {}
    ~ProgramTranslation()
    {
        if (m_engine)
            m_engine->release();
    }
    ProgramTranslation(const ProgramTranslation&) = delete;
    ProgramTranslation& operator=(const ProgramTranslation&) = delete;

private:
    Screengrab* m_engine;
};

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
    using regiongeometry::BandSide;
    using regiongeometry::BoxPlacement;
    const QSize size(400, 300);
    // Beside: a 300-pixel band right of a 100 x 290 border (the captured area 90 wide).
    const QSize beside(400, 300);
    // A followed window's frame: a 20-pixel title bar, 1-pixel sides and a
    // 5-pixel grip at the bottom.
    const QMargins frame(1, 20, 1, 5);
    const struct {
        const char* what;
        BoxPlacement placement;
        std::vector<QPoint> present;
        std::vector<QPoint> absent;
    } cases[] = {
        {"band above", {}, {{0, 0}, {4, 150}, {395, 150}, {200, 299}, {200, 29}}, {{200, 30}, {5, 150}, {200, 294}}},
        {"band below", {BandSide::Below, 400, false, {}}, {{200, 0}, {200, 4}, {200, 270}, {0, 150}},
         {{200, 5}, {200, 269}}},
        {"band right", {BandSide::Right, 300, false, {}}, {{0, 0}, {99, 150}, {150, 5}, {399, 34}},
         {{50, 150}, {150, 4}, {150, 35}, {399, 150}}},
        {"band left", {BandSide::Left, 300, false, {}}, {{399, 0}, {300, 150}, {0, 5}, {250, 34}},
         {{350, 150}, {0, 150}, {250, 35}}},
        {"inside", {BandSide::Inside, 400, false, {}}, {{0, 0}, {20, 60}, {399, 299}}, {{200, 20}, {200, 150}}},
        {"full screen", {BandSide::Above, 400, true, {}}, {{0, 0}, {4, 150}, {50, 55}}, {{200, 20}, {200, 150}}},
        // The captured area from row 50: the band in rows 0 to 29, the title
        // bar's rows clear down to the border's, 45 to 49.
        {"band above a frame", {BandSide::Above, 400, false, frame},
         {{200, 0}, {200, 29}, {200, 45}, {2, 100}, {0, 45}}, {{200, 30}, {200, 44}, {0, 30}, {200, 100}}},
        // The captured area ends 35 rows above the bottom: the border over
        // the grip's 5 rows, then the band.
        {"band below a frame", {BandSide::Below, 400, false, frame}, {{200, 0}, {200, 265}, {200, 270}, {200, 299}},
         {{200, 5}, {200, 264}}},
    };
    for (const auto& c : cases) {
        const QRegion shape = DesktopLiveRegionBoxWidget::shapeOf(c.placement.side == BandSide::Right ||
                                                                          c.placement.side == BandSide::Left
                                                                      ? beside
                                                                      : size,
                                                                  c.placement);
        for (const QPoint& at : c.present)
            EXPECT_TRUE(shape.contains(at)) << c.what << ": " << at.x() << "," << at.y();
        for (const QPoint& at : c.absent)
            EXPECT_FALSE(shape.contains(at)) << c.what << ": " << at.x() << "," << at.y();
    }
}

TEST(RegionBox, PaintRecordShowsLivePartsOnlyWhileLive)
{
    const ProgramTranslation translation;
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

    // Below: the same texts, from the band's corner.
    look.placement.side = regiongeometry::BandSide::Below;
    const RegionBoxPaintInfo below = DesktopLiveRegionBoxWidget::paintInfoFor(look);
    EXPECT_EQ(below.bandRect, QRect(0, 370, 640, 30));
    EXPECT_EQ(below.titlePos, QPoint(10, 390));
    EXPECT_EQ(below.liveTimePos, QPoint(570, 390));
    EXPECT_EQ(below.borderLines[0], QLine(2, 2, 637, 2));

    // Full screen: the small grey box below the toolbar's corner.
    look.placement.fullScreen = true;
    const RegionBoxPaintInfo full = DesktopLiveRegionBoxWidget::paintInfoFor(look);
    EXPECT_EQ(full.bandRect, QRect(5, 50, 105, 20));
    EXPECT_EQ(full.fillColour, QColor(92, 92, 92, 255));
    EXPECT_TRUE(full.titleText.isEmpty());
    EXPECT_EQ(full.statusPos, QPoint(10, 63));
    EXPECT_TRUE(full.font.bold());
    EXPECT_TRUE(full.uploadText.isEmpty());
}

// The spans a paint record's texts and icon take along the band, by the
// record's font.
std::vector<std::pair<std::string, std::pair<int, int>>> bandSpans(const RegionBoxPaintInfo& info)
{
    const QFontMetrics metrics(info.font);
    std::vector<std::pair<std::string, std::pair<int, int>>> spans;
    const auto add = [&](const char* what, const QPoint& at, const QString& text) {
        if (!text.isEmpty())
            spans.push_back({what, {at.x(), at.x() + metrics.horizontalAdvance(text)}});
    };
    add("title", info.titlePos, info.titleText);
    add("status", info.statusPos, info.statusText);
    add("live time", info.liveTimePos, info.liveTimeText);
    add("upload", info.uploadPos, info.uploadText);
    if (!info.icon.isNull())
        spans.push_back({"icon", {info.iconPos.x(), info.iconPos.x() + info.icon.width()}});
    return spans;
}

// One band's looks: at a width, idle or live, in the band or the small
// grey box, with a state of the live.
struct BandCase {
    RegionBoxLook look;
    std::string what;
};

std::vector<BandCase> bandCases()
{
    const struct {
        int viewers;
        int cpu;
        unsigned int kbps;
    } states[] = {{0, 69, 837}, {123456, -1, 9999}, {7, 100, 5}};
    std::vector<BandCase> cases;
    for (const int width : {1000, 640, 410, 310, 260, 200, 160, 110, 100}) {
        for (const auto& state : states) {
            for (const bool live : {false, true}) {
                for (const bool fullScreen : {false, true}) {
                    BandCase c;
                    c.look.size = QSize(width, 300);
                    c.look.live = live;
                    c.look.placement.fullScreen = fullScreen;
                    c.look.viewerCount = state.viewers;
                    c.look.cpuLoad = state.cpu;
                    c.look.uploadKbps = state.kbps;
                    c.look.liveTimeText = QStringLiteral("01:02:05");
                    c.look.uploadIcon = QPixmap(7, 12);
                    c.what = std::to_string(width) + (live ? " live" : "") + (fullScreen ? " full screen" : "") +
                             ", " + std::to_string(state.viewers) + " viewers, " + std::to_string(state.kbps) + " kb/s";
                    cases.push_back(c);
                }
            }
        }
    }
    return cases;
}

QString statusTextOf(const RegionBoxLook& look)
{
    const QString viewers = QString::number(look.viewerCount);
    return look.cpuLoad < 0 ? DesktopLiveRegionBoxWidget::tr("viewer count: %1 cpu: detected failed").arg(viewers)
                            : DesktopLiveRegionBoxWidget::tr("viewer count: %1 cpu: %2").arg(viewers).arg(look.cpuLoad);
}

// However narrow the band, its texts and the upload arrow lie inside it
// and none over another, translated or not; the live time stays while
// there is room for it, and on a band with room every text keeps its
// usual place.
TEST(RegionBox, BandTextsNeverMeet)
{
    for (const bool translated : {true, false}) {
        std::optional<ProgramTranslation> translation;
        if (translated)
            translation.emplace();
        for (const BandCase& c : bandCases()) {
            const RegionBoxLook& look = c.look;
            const bool inBand = !look.placement.fullScreen;
            const std::string what = (translated ? "" : "untranslated, ") + c.what;
            const RegionBoxPaintInfo info = DesktopLiveRegionBoxWidget::paintInfoFor(look);
            const auto spans = bandSpans(info);
            for (size_t i = 0; i < spans.size(); ++i) {
                const auto& [name, span] = spans[i];
                EXPECT_GE(span.first, info.bandRect.left()) << what << ": " << name;
                EXPECT_LE(span.second, info.bandRect.right() + 1) << what << ": " << name;
                for (size_t j = i + 1; j < spans.size(); ++j) {
                    const auto& other = spans[j].second;
                    EXPECT_TRUE(span.second <= other.first || other.second <= span.first)
                        << what << ": " << name << " " << span.first << "-" << span.second << " and "
                        << spans[j].first << " " << other.first << "-" << other.second;
                }
            }
            if (look.live && inBand && look.size.width() >= 110) {
                EXPECT_FALSE(info.liveTimeText.isEmpty()) << what;
            }
            if (inBand && look.size.width() >= 310) {
                EXPECT_FALSE(info.statusText.isEmpty()) << what << ": the viewers and CPU load";
            }
            if (!inBand) {
                // The small grey box holds what it can of them.
                EXPECT_EQ(info.statusPos, QPoint(10, 63)) << what;
            } else if (look.size.width() == 1000 && translated) {
                // The usual places.
                EXPECT_EQ(info.titlePos, QPoint(10, 20)) << what;
                EXPECT_EQ(info.statusPos, QPoint(73, 20)) << what;
                EXPECT_EQ(info.statusText, statusTextOf(look)) << what;
                if (look.live) {
                    EXPECT_EQ(info.liveTimePos, QPoint(930, 20)) << what;
                    EXPECT_FALSE(info.uploadText.isEmpty()) << what;
                }
            }
        }
    }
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
    // A span the counters can measure: they have ticked since the box's baseline.
    kxplat::CpuTimes baseline;
    ASSERT_TRUE(kxplat::readCpuTimes(&baseline));
    ASSERT_TRUE(testsupport::pollUntil(
        [&] {
            kxplat::CpuTimes now;
            return kxplat::readCpuTimes(&now) && kxplat::cpuLoadPercent(baseline, now) >= 0;
        },
        5000));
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

TEST(RegionGeometry, TheScreenOfARegionHoldsMostOfIt)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(regiongeometry::screenOf(QRect(100, 100, 400, 300), screens), screens[0]);
    EXPECT_EQ(regiongeometry::screenOf(QRect(1800, 100, 400, 300), screens), screens[1]);
    EXPECT_EQ(regiongeometry::screenOf(QRect(5000, 5000, 10, 10), screens), screens[0]) << "on none";
    EXPECT_TRUE(regiongeometry::screenOf(QRect(0, 0, 10, 10), {}).isNull());
}

// The windows around a region, for regions at every edge of the screen,
// filling its height, and covering it: band, bar, recording indicator and
// tip all on the region's screen, none over another, and none over the
// captured area unless no side of the screen has room.
TEST(OverlayLayout, WindowsAroundARegionStayOnItsScreenOffTheCaptureAndApart)
{
    using regiongeometry::BandSide;
    const QRect first(0, 0, 1920, 1080);
    const QRect second(0, 1080, 1920, 1080); // below the first
    const QSize toolbar(281, 44);
    const QSize miniBar(29, 48);
    const struct {
        const char* what;
        QRect captured;
        QRect screen;
        BandSide side;
        bool fullScreen;
    } cases[] = {
        {"in the middle", QRect(400, 300, 800, 450), first, BandSide::Above, false},
        {"at the top", QRect(200, 0, 800, 450), first, BandSide::Below, false},
        {"a little below the top", QRect(200, 40, 800, 450), first, BandSide::Below, false},
        {"at the bottom", QRect(200, 600, 800, 480), first, BandSide::Above, false},
        {"in the top left corner", QRect(0, 0, 640, 360), first, BandSide::Below, false},
        {"in the bottom right corner", QRect(1280, 720, 640, 360), first, BandSide::Above, false},
        {"at the left edge", QRect(0, 300, 800, 450), first, BandSide::Above, false},
        {"at the right edge", QRect(1120, 300, 800, 450), first, BandSide::Above, false},
        {"the full height, on the left", QRect(0, 0, 1200, 1080), first, BandSide::Right, false},
        {"the full height, on the right", QRect(700, 0, 1220, 1080), first, BandSide::Left, false},
        {"the full height, 310 pixels to spare", QRect(0, 0, 1610, 1080), first, BandSide::Right, false},
        {"no side with room for the toolbar", QRect(100, 0, 1720, 1080), first, BandSide::Inside, false},
        {"the whole screen", first, first, BandSide::Inside, false},
        {"full screen", first, first, BandSide::Inside, true},
        {"at the top of the lower screen", QRect(200, 1080, 800, 450), second, BandSide::Below, false},
    };
    for (const auto& c : cases) {
        for (const QSize& bar : {toolbar, miniBar}) {
            overlaylayout::Request request;
            request.captured = c.captured;
            request.screen = c.screen;
            request.fullScreen = c.fullScreen;
            request.bar = bar;
            request.recording = QSize(125, 22);
            request.tip = QSize(240, 50);
            const overlaylayout::Layout layout = overlaylayout::plan(request);
            const std::string what = std::string(c.what) + (bar == toolbar ? ", toolbar" : ", mini bar");
            EXPECT_EQ(layout.placement.side, c.side) << what;
            EXPECT_EQ(layout.placement.fullScreen, c.fullScreen) << what;
            EXPECT_EQ(regiongeometry::insideOf(layout.box, layout.placement), c.captured) << what;

            // The band's texts are on the screen (only its border ends may not be).
            const int b = regiongeometry::kBorderWidth;
            EXPECT_TRUE(c.screen.contains(layout.band.adjusted(b, 0, -b, 0))) << what;
            const QRect windows[] = {layout.band, layout.bar, layout.recording, layout.tip};
            const char* names[] = {"band", "bar", "recording", "tip"};
            for (int i = 0; i < 4; ++i) {
                if (i > 0) {
                    EXPECT_TRUE(c.screen.contains(windows[i])) << what << ": " << names[i];
                }
                if (c.side != BandSide::Inside) {
                    EXPECT_FALSE(windows[i].intersects(c.captured)) << what << ": " << names[i];
                }
                for (int j = i + 1; j < 4; ++j)
                    EXPECT_FALSE(windows[i].intersects(windows[j])) << what << ": " << names[i] << ", " << names[j];
            }
        }
    }
}

// A followed window's frame (the title bar above what is captured, thin
// sides, a grip below): the band, the bar and the status windows keep off
// it, with the fallbacks of a region at the screen's edge where the screen
// leaves no room beyond the frame.
TEST(OverlayLayout, WindowsAroundAFollowedWindowKeepOffItsFrame)
{
    using regiongeometry::BandSide;
    const QRect screen(0, 0, 1280, 800);
    const QMargins frame(1, 20, 1, 5);
    const struct {
        const char* what;
        QRect captured;
        BandSide side;
    } cases[] = {
        {"in the middle", QRect(500, 300, 300, 200), BandSide::Above},
        {"its title bar at the screen's top", QRect(400, 20, 300, 200), BandSide::Below},
        {"its title bar 60 pixels down", QRect(400, 80, 300, 200), BandSide::Below},
        {"at the screen's bottom", QRect(400, 595, 300, 200), BandSide::Above},
        {"the full height, on the left", QRect(1, 20, 700, 775), BandSide::Right},
        {"the full height, on the right", QRect(579, 20, 700, 775), BandSide::Left},
        {"maximised", QRect(1, 20, 1278, 775), BandSide::Inside},
    };
    for (const auto& c : cases) {
        overlaylayout::Request request;
        request.captured = c.captured;
        request.screen = screen;
        request.frame = frame;
        request.bar = QSize(245, 44);
        request.recording = QSize(125, 22);
        request.tip = QSize(240, 50);
        const overlaylayout::Layout layout = overlaylayout::plan(request);
        EXPECT_EQ(layout.placement.side, c.side) << c.what;
        EXPECT_EQ(regiongeometry::insideOf(layout.box, layout.placement), c.captured) << c.what;
        const QRect framed = c.captured.marginsAdded(frame);
        const QRect windows[] = {layout.band, layout.bar, layout.recording, layout.tip};
        const char* names[] = {"band", "bar", "recording", "tip"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(screen.contains(windows[i].adjusted(i == 0 ? regiongeometry::kBorderWidth : 0, 0,
                                                            i == 0 ? -regiongeometry::kBorderWidth : 0, 0)))
                << c.what << ": " << names[i];
            if (c.side != BandSide::Inside) {
                EXPECT_FALSE(windows[i].intersects(framed)) << c.what << ": " << names[i] << " over the frame";
            }
            for (int j = i + 1; j < 4; ++j)
                EXPECT_FALSE(windows[i].intersects(windows[j])) << c.what << ": " << names[i] << ", " << names[j];
        }
    }

    // Moved by its program while the band keeps its side: the band follows
    // the frame it is given.
    overlaylayout::Request request;
    request.captured = QRect(500, 300, 300, 200);
    request.screen = screen;
    request.frame = frame;
    request.keep = regiongeometry::BoxPlacement();
    request.bar = QSize(245, 44);
    const overlaylayout::Layout kept = overlaylayout::plan(request);
    EXPECT_EQ(kept.band.bottom(), 300 - 20 - 1);
    EXPECT_EQ(kept.bar.bottom(), kept.band.top() - 3);
}

// The status windows keep off the program's other windows (a chat window,
// the main window) where the screen leaves room: one lying where the
// recording indicator or the tip would go moves them along, off what is
// captured too; one that leaves no place off it has them where they would
// be without it, still off what is captured.
TEST(OverlayLayout, StatusWindowsKeepOffTheProgramsOtherWindows)
{
    overlaylayout::Request request;
    request.captured = QRect(300, 250, 400, 225);
    request.screen = QRect(0, 0, 1280, 800);
    request.bar = QSize(281, 44);
    request.recording = QSize(125, 22);
    request.tip = QSize(200, 50);
    const overlaylayout::Layout usual = overlaylayout::plan(request);
    ASSERT_EQ(usual.recording.topLeft(), QPoint(295, 479 + 5));
    ASSERT_EQ(usual.tip.topLeft(), QPoint(295 + 281 + 5, 217 - 49));

    const struct {
        const char* what;
        std::vector<QRect> windows;
        bool room;
    } cases[] = {
        {"a chat window below the box", {QRect(295, 490, 330, 300)}, true},
        {"a chat window over the tip's place", {QRect(560, 140, 330, 500)}, true},
        {"a chat window below and the main window beside the bar", {QRect(295, 490, 330, 300), QRect(570, 0, 280, 675)},
         true},
        {"a main window over the whole screen", {QRect(0, 0, 1280, 800)}, false},
    };
    const QRect bordered = request.captured.adjusted(-5, -5, 5, 5);
    for (const auto& c : cases) {
        request.programWindows = c.windows;
        const overlaylayout::Layout layout = overlaylayout::plan(request);
        EXPECT_EQ(layout.band, usual.band) << c.what;
        EXPECT_EQ(layout.bar, usual.bar) << c.what;
        for (const auto& [name, place] : {std::pair{"recording", layout.recording}, std::pair{"tip", layout.tip}}) {
            EXPECT_TRUE(request.screen.contains(place)) << c.what << ": " << name;
            EXPECT_FALSE(place.intersects(bordered)) << c.what << ": " << name << " over the capture";
            EXPECT_FALSE(place.intersects(layout.band) || place.intersects(layout.bar)) << c.what << ": " << name;
            if (c.room) {
                for (const QRect& window : c.windows)
                    EXPECT_FALSE(place.intersects(window)) << c.what << ": " << name << " over a program window";
            }
        }
        EXPECT_FALSE(layout.recording.intersects(layout.tip)) << c.what;
        if (!c.room) {
            EXPECT_EQ(layout.recording, usual.recording) << c.what;
            EXPECT_EQ(layout.tip, usual.tip) << c.what;
        }
    }
}

// Where the screen has room above: the usual places, as the anchor knows them.
TEST(OverlayLayout, RoomAboveGivesTheUsualPlaces)
{
    overlaylayout::Request request;
    request.captured = QRect(200, 150, 640, 360);
    request.screen = QRect(0, 0, 1280, 800);
    request.bar = QSize(281, 44);
    request.recording = QSize(125, 22);
    request.tip = QSize(200, 50);
    const overlaylayout::Layout layout = overlaylayout::plan(request);
    const QRect box = boxAround(request.captured); // (195, 120) to (844, 514)
    EXPECT_EQ(layout.box, box);
    EXPECT_EQ(layout.band, QRect(195, 120, 650, 30));
    EXPECT_EQ(layout.bar.topLeft(), QPoint(195, 120 - 2 - 44)) << "just above the box";
    EXPECT_EQ(layout.recording.topLeft(), QPoint(195, 514 + 5)) << "just below it";
    EXPECT_EQ(layout.tip.topLeft(), QPoint(195 + 281 + 5, 117 - 49)) << "beside the toolbar, level with its bottom";

    // A region dragged by hand to the top keeps its band above until it rests.
    request.captured = QRect(200, 10, 640, 360);
    request.keep = regiongeometry::BoxPlacement();
    const overlaylayout::Layout moving = overlaylayout::plan(request);
    EXPECT_EQ(moving.placement.side, regiongeometry::BandSide::Above);
    EXPECT_EQ(moving.bar.top(), 0) << "kept on the screen";
    request.keep.reset();
    EXPECT_EQ(overlaylayout::plan(request).placement.side, regiongeometry::BandSide::Below);
}

} // namespace
