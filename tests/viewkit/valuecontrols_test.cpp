/*
 * Checks how the progress bars, the slider and the loading icon turn a range and a value into
 * pixels, text and signals. The table-driven tests build a fresh control for each row, set its
 * range and then its value, and compare geometry worked out for a length of 200. Mouse handling
 * runs through a ControlWindow built from layout text, and the timer of the loading icon runs on a
 * ManualClock, so no test waits for real time. Pictures come from a FixtureDir, small and in flat
 * colours, so that single pixels can be checked.
 */
#include "uiframecontrol.h"
#include "uiloadingcontrol.h"
#include "uiprogressbarcontrol.h"
#include "uiprogressbarcontrolex.h"
#include "uislidercontrol.h"

#include "controltestwindow.h"
#include "manualclock.h"
#include "viewkittesthelpers.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using viewkittest::ControlWindow;
using viewkittest::FixtureDir;
using viewkittest::ManualClock;

namespace {

constexpr int kLoadingStepMs = 80;

struct Range {
    int minimum;
    int maximum;
};

// Gives a range as text for failure messages, -60 and 0 as "-60..0". The pointer leads into one
// shared string that the next call overwrites, so use it at most once in a message.
const char* describe(const Range& range)
{
    static std::string text;
    text = std::to_string(range.minimum) + ".." + std::to_string(range.maximum);
    return text.c_str();
}

// The largest difference of one channel between two pictures of one size.
int maxDifference(const QImage& a, const QImage& b)
{
    // Both pictures go to one format first, so that the channels compare like with like whatever
    // format a pixmap came back in.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            largest = qMax(largest, qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))),
                                         qMax(qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q)))));
        }
    }
    // Two empty pictures run through no pixel and give 0, the same as two equal ones.
    return largest;
}

// Finds the percentage among the direct children of the bar. A QGraphicsSimpleTextItem is no
// QObject, so findChild cannot reach it and each child is tried with dynamic_cast; the result is
// null when there is none.
QGraphicsSimpleTextItem* percentItem(UIControl* bar)
{
    for (QGraphicsItem* child : bar->childItems()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(child))
            return text;
    }
    return nullptr;
}

} // namespace

// This bar refuses a value outside its range instead of clamping it. Fill and percentage both
// count from the minimum and round down: -45 in -60..0 is 15 of 60, so 25% and 50 pixels, while 1
// in 0..3 gives 66 pixels and 33%. A range of one value, 5..5, has no length to divide by and
// counts as 0%.
TEST(UIProgressBarControl, ValuesOverRanges)
{
    struct Case {
        Range range;
        int value;
        bool accepted;
        int extent;  // of 200
        const char* percent;
    };
    const Case cases[] = {
        {{0, 100}, 0, true, 0, "0%"},        {{0, 100}, 50, true, 100, "50%"},   {{0, 100}, 100, true, 200, "100%"},
        {{0, 100}, 101, false, 0, ""},       {{0, 100}, -1, false, 0, ""},       {{-60, 0}, -60, true, 0, "0%"},
        {{-60, 0}, -45, true, 50, "25%"},    {{-60, 0}, -15, true, 150, "75%"},  {{-60, 0}, 0, true, 200, "100%"},
        {{-60, 0}, 1, false, 0, ""},         {{-60, 0}, -61, false, 0, ""},      {{5, 5}, 5, true, 0, "0%"},
        {{5, 5}, 6, false, 0, ""},           {{5, 5}, 4, false, 0, ""},          {{0, 3}, 1, true, 66, "33%"},
    };
    for (const Case& c : cases) {
        QGraphicsScene scene;
        auto* bar = new UIProgressBarControl;
        scene.addItem(bar);
        bar->resize(200, 10);
        // The two ends are set one by one because setRange() refuses 5..5, which the table needs.
        bar->setMinimum(c.range.minimum);
        bar->setMaximum(c.range.maximum);
        // The spy starts after the range is set, so the counts below come from setValue() alone.
        QSignalSpy changed(bar, &UIProgressBarControl::valueChanged);
        bar->setValue(c.value);
        EXPECT_EQ(changed.count(), c.accepted ? 1 : 0) << describe(c.range) << " " << c.value;
        if (!c.accepted) {
            // The value stays at its first 0 even for 5..5, where 0 lies outside the range:
            // setting the ends does not pull the value in.
            EXPECT_EQ(bar->value(), 0) << describe(c.range) << " " << c.value;
            // A refused value sent no signal, so there is no changed.at(0) to read below.
            continue;
        }
        EXPECT_EQ(changed.at(0).at(0).toInt(), c.value);
        EXPECT_EQ(bar->filledLength(), c.extent) << describe(c.range) << " " << c.value;
        EXPECT_EQ(bar->percentText(), QString::fromLatin1(c.percent)) << describe(c.range) << " " << c.value;
        QGraphicsSimpleTextItem* text = percentItem(bar);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QString::fromLatin1(c.percent));
        // The text follows the fill and stays inside the bar.
        EXPECT_LE(text->pos().x() + text->boundingRect().width(), 200.5) << describe(c.range) << " " << c.value;
        // Rows with an empty fill try the left edge here, and rows with a full one try the right
        // edge above.
        EXPECT_GE(text->pos().x(), 0);
        // Setting the same value again still tells.
        bar->setValue(c.value);
        EXPECT_EQ(changed.count(), 2);
    }
}

// One bar goes through all these steps in order, so each check builds on the range and value left
// by the one before.
TEST(UIProgressBarControl, RangeOrientationTextAndImages)
{
    QGraphicsScene scene;
    auto* bar = new UIProgressBarControl;
    scene.addItem(bar);
    bar->resize(20, 100);
    // A range may end at 0; an empty or inverted one is refused.
    bar->setRange(-60, 0);
    EXPECT_EQ(bar->minimum(), -60);
    EXPECT_EQ(bar->maximum(), 0);
    bar->setRange(5, 5);
    bar->setRange(10, 0);
    EXPECT_EQ(bar->minimum(), -60);
    EXPECT_EQ(bar->maximum(), 0);

    bar->setProperty("orientation", QVariant::fromValue(Qt::Vertical));
    bar->setValue(-30);
    // -30 is half of -60..0, and 50 is half of the height. Had the orientation not been taken
    // over, half of the width would give 10.
    EXPECT_EQ(bar->filledLength(), 50);
    bar->setTextVisible(false);
    EXPECT_FALSE(percentItem(bar)->isVisible());
    // A reset goes to the minimum of the range, not to 0.
    bar->reset();
    EXPECT_EQ(bar->value(), -60);

    bar->setProgressImage(QStringLiteral(":/theme/gui_slider_background.png|:/theme/gui_slider_selected_part.png"));
    QStringList paths;
    // Children come back in stacking order, so the list also shows that the background lies below
    // the selected part. The percentage text is passed over by the cast.
    for (QGraphicsItem* child : bar->childItems()) {
        if (auto* frame = dynamic_cast<UIFrameControl*>(child))
            paths << frame->imagePath();
    }
    EXPECT_EQ(paths, (QStringList{":/theme/gui_slider_background.png", ":/theme/gui_slider_selected_part.png"}));
    EXPECT_EQ(bar->progressImage(), QString());
    bar->setProgressImage(QStringLiteral("only-one.png"));  // ignored
    // The paths were collected before the ignored call, so this compares the old background with
    // the present one.
    EXPECT_EQ(paths.first(), dynamic_cast<UIFrameControl*>(bar->childItems().first())->imagePath());
}

// Unlike the plain bar, this one clamps: 150 in 0..100 is stored as 100, and the signal carries
// the stored value, not the one asked for.
TEST(UIProgressBarControlEx, ClampsAndPaintsTheFilledPart)
{
    FixtureDir dir;
    const QString back = dir.save("back.png", viewkittest::filledImage(10, 10, QColor(0, 0, 255)));
    const QString front = dir.save("front.png", viewkittest::filledImage(10, 10, QColor(255, 0, 0)));
    struct Case {
        Range range;
        int value;
        int stored;
        int filled;  // of 200
    };
    const Case cases[] = {
        {{0, 100}, 25, 25, 50},   {{0, 100}, 150, 100, 200}, {{0, 100}, -5, 0, 0},     {{-60, 0}, -45, -45, 50},
        {{-60, 0}, 10, 0, 200},   {{-60, 0}, -90, -60, 0},   {{5, 5}, 5, 5, 0},        {{5, 5}, 9, 5, 0},
    };
    for (const Case& c : cases) {
        UIProgressBarControlEx bar;
        bar.resize(200, 12);
        bar.setBackgroundImage(back);
        bar.setForegroundImage(front);
        bar.setMinimum(c.range.minimum);
        bar.setMaximum(c.range.maximum);
        QSignalSpy changed(&bar, &UIProgressBarControlEx::valueChanged);
        bar.setValue(c.value);
        // Exactly one signal is expected in each row, clamped or not, and the next line needs it
        // to be there.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), c.stored) << describe(c.range) << " " << c.value;
        EXPECT_EQ(bar.value(), c.stored);
        // The width to fill is passed in, so this needs no painting: -45 in -60..0 gives 15 / 60
        // of 200, which is 50.
        EXPECT_EQ(bar.filledWidth(200), c.filled) << describe(c.range) << " " << c.value;
    }

    auto* bar = new UIProgressBarControlEx;
    bar->resize(200, 12);
    bar->setBackgroundImage(back);
    bar->setForegroundImage(front);
    // No range is set, so this also relies on the default of 0..100: 30 fills 60 of 200 pixels.
    // The colours are read at 58 and 61, on either side of that edge.
    bar->setValue(30);
    const QImage image = viewkittest::renderItem(bar, 200, 12);
    EXPECT_EQ(image.pixelColor(10, 6), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(58, 6), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(61, 6), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(190, 6), QColor(0, 0, 255));
    // Without both pictures nothing is painted.
    bar->setForegroundImage(dir.path("missing.png"));
    // The picture starts transparent, so alpha 0 means that not even the background was drawn. The
    // same bar can be rendered again because renderItem() takes it out of its scene afterwards.
    EXPECT_EQ(viewkittest::renderItem(bar, 200, 12).pixelColor(10, 6).alpha(), 0);
}

// The slider clamps its value, so 150 in 0..100 is laid out as 100. Each row also asks valueAt()
// for a point of its own, which has nothing to do with the value set.
TEST(UISliderControl, LayoutAndPositionsOverRanges)
{
    struct Case {
        Range range;
        int value;
        int fill;
        int thumbX;
        QPointF point;  // of a 200 x 20 slider
        // Found from the point's share of the whole length, rounded down: 199 of 200 is 99.5 and
        // gives 99. Points past an end, such as -3 or 205, give the value of that end.
        int valueThere;
    };
    const Case cases[] = {
        {{0, 100}, 50, 100, 93, {50, 10}, 25},  {{0, 100}, 0, 0, -2, {-3, 10}, 0},
        {{0, 100}, 100, 200, 188, {205, 10}, 100}, {{0, 100}, 150, 200, 188, {199, 10}, 99},
        {{-60, 0}, -30, 100, 93, {50, 10}, -45},  {{-60, 0}, -60, 0, -2, {150, 10}, -15},
        {{-60, 0}, 0, 200, 188, {200, 10}, 0},  {{5, 5}, 5, 0, -2, {120, 10}, 5},
        {{5, 5}, 7, 0, -2, {-10, 10}, 5},
    };
    for (const Case& c : cases) {
        QGraphicsScene scene;
        auto* slider = new UISliderControl;
        scene.addItem(slider);
        slider->setMinimum(c.range.minimum);
        slider->setMaximum(c.range.maximum);
        slider->resize(200, 20);
        slider->setValue(c.value);
        // Groove and thumb are centred across the slider: (20 - 6) / 2 is 7 for the groove and (20
        // - 14) / 2 is 3 for the thumb.
        EXPECT_EQ(slider->grooveGeometry(), QRectF(0, 7, 200, 6)) << describe(c.range);
        EXPECT_EQ(slider->filledGeometry(), QRectF(0, 7, c.fill, 6)) << describe(c.range) << " " << c.value;
        // The thumb is centred on the end of the fill, 100 - 7 = 93 at half way, but stands out at
        // most 2 pixels past the slider. So 0 - 7 becomes -2, and 200 - 7 becomes 188.
        EXPECT_EQ(slider->thumbGeometry(), QRectF(c.thumbX, 3, 14, 14)) << describe(c.range) << " " << c.value;
        EXPECT_EQ(slider->valueAt(c.point), c.valueThere) << describe(c.range) << " x " << c.point.x();
    }

    // Vertical: the maximum at the top, the fill from the bottom.
    QGraphicsScene scene;
    auto* slider = new UISliderControl;
    scene.addItem(slider);
    slider->setProperty("orientation", QVariant::fromValue(Qt::Vertical));
    slider->setMinimum(-60);
    slider->setMaximum(0);
    slider->resize(20, 200);
    slider->setValue(-15);
    EXPECT_EQ(slider->grooveGeometry(), QRectF(7, 0, 6, 200));
    // -15 is 45 of 60, so the fill is 150 high and starts at y 50. The thumb is centred there, at
    // 50 - 7 = 43.
    EXPECT_EQ(slider->filledGeometry(), QRectF(7, 50, 6, 150));
    EXPECT_EQ(slider->thumbGeometry(), QRectF(3, 43, 14, 14));
    EXPECT_EQ(slider->valueAt(QPointF(10, -4)), 0);
    EXPECT_EQ(slider->valueAt(QPointF(10, 50)), -15);
    EXPECT_EQ(slider->valueAt(QPointF(10, 150)), -45);
    EXPECT_EQ(slider->valueAt(QPointF(10, 230)), -60);

    // Shorter than its thumb (a page not laid out yet): the thumb at the start.
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        QGraphicsScene small;
        auto* tiny = new UISliderControl;
        small.addItem(tiny);
        tiny->setProperty("orientation", QVariant::fromValue(orientation));
        // At a length of 4 the limits of the thumb cross: -2 at the start, 4 - 14 + 2 = -8 at the
        // end. The start has to win. Across, (4 - 14) / 2 gives -5.
        tiny->resize(4, 4);
        tiny->setValue(50);
        EXPECT_EQ(tiny->thumbGeometry().topLeft(),
                  orientation == Qt::Horizontal ? QPointF(-2, -5) : QPointF(-5, -2));
    }

    // Disabled: no thumb.
    slider->setProperty("enabled", false);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(slider->childItems().last()->isVisible());  // the thumb, made last
    slider->setEnabled(true);
    // Enabling alone brings the thumb back, without a new value or size.
    EXPECT_TRUE(slider->childItems().last()->isVisible());
}

TEST(UISliderControl, ClickJumpsAndDragFollowsWithTheToolTipWidget)
{
    ControlWindow window(R"(
        <UIControl layout="VBox" margins="20,60,20,20">
          <UISliderControl objectName="volume" fixHeight="20"/>
          <UIControl/>
        </UIControl>)");
    ASSERT_TRUE(window.isReady());
    auto* slider = window.find<UISliderControl>("volume");
    ASSERT_NE(slider, nullptr);
    // The mouse positions below are worked out for a length of 360, where 90, 180 and 270 stand
    // for 25, 50 and 75, so another size ends the test here.
    ASSERT_EQ(slider->size(), QSizeF(360, 20));
    QWidget tip;
    tip.setWindowFlags(Qt::ToolTip);
    tip.resize(40, 20);
    slider->setToolTipWidget(&tip);
    QSignalSpy changed(slider, &UISliderControl::valueChanged);

    // A press on the groove jumps there and does not drag.
    window.press(slider, QPointF(90, 10));
    EXPECT_EQ(slider->value(), 25);
    EXPECT_FALSE(slider->isDragging());
    // After the jump the thumb lies under the pointer, yet this move, which would give 75 in a
    // drag, must change nothing: only a press that began on the thumb drags.
    window.drag(slider, QPointF(270, 10));
    EXPECT_EQ(slider->value(), 25);
    EXPECT_FALSE(tip.isVisible());
    window.release(slider, QPointF(90, 10));

    // A press on the thumb drags; the widget rides above the thumb.
    const QPointF thumb = slider->thumbGeometry().center();
    window.press(slider, thumb);
    EXPECT_TRUE(slider->isDragging());
    window.drag(slider, QPointF(180, 10));
    EXPECT_EQ(slider->value(), 50);
    EXPECT_TRUE(tip.isVisible());
    const QRectF thumbNow = slider->thumbGeometry();
    const QPoint thumbGlobal = slider->mapToGlobal(thumbNow.topLeft().toPoint());
    // The widget is centred on the thumb: half of the thumb, 7, is added and half of its own
    // width, 20, taken off. Its height of 20 and a gap of 8 are counted from the top of the
    // slider, not from the thumb, which sits 3 lower.
    EXPECT_EQ(tip.pos(), QPoint(thumbGlobal.x() + 7 - 20, slider->mapToGlobal(QPoint(0, 0)).y() - 20 - 8));
    // Past the end gives the maximum.
    window.drag(slider, QPointF(420, 10));
    EXPECT_EQ(slider->value(), 100);
    window.release(slider, QPointF(420, 10));
    EXPECT_FALSE(slider->isDragging());
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(slider->value(), 100);
    // The value changes only three times, to 25, 50 and 100, so a count of 4 means that an
    // unchanged value was told again.
    EXPECT_GE(changed.count(), 4);

    // Out-of-range values clamp and still tell.
    changed.clear();
    slider->setValue(-20);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
}

TEST(UILoadingControl, TurnsOnItsTimerAndLaysOutIconAndCaption)
{
    QGraphicsScene scene;
    auto* loading = new UILoadingControl;
    scene.addItem(loading);
    loading->resize(200, 200);
    EXPECT_EQ(loading->text(), QStringLiteral("加载中..."));  // through the translation
    EXPECT_EQ(loading->iconSize(), QSize(64, 64));
    EXPECT_EQ(loading->iconEffectColor(), QColor(255, 111, 28));
    QList<QRectF> parts;
    // The cast is unchecked and holds only while each child is a QGraphicsWidget.
    for (QGraphicsItem* child : loading->childItems())
        parts << static_cast<QGraphicsWidget*>(child)->geometry();
    // The caption comes first in the list. The icon is centred across, (200 - 64) / 2 = 68, and
    // ends at half the height, 36 + 64 = 100; the caption starts 6 below it.
    EXPECT_EQ(parts, (QList<QRectF>{QRectF(0, 106, 200, 14), QRectF(68, 36, 64, 64)}));

    // It turns by itself, one step every 80 ms, also while hidden.
    ManualClock clock;
    loading->setClock(clock);
    loading->hide();
    // Only the difference is checked, so the step the icon starts from does not matter.
    const unsigned int before = loading->step();
    clock.advance(5 * kLoadingStepMs);
    EXPECT_EQ(loading->step(), before + 5);

    // One turn in 31 steps: upright at steps 30 and 0, upside down half way.
    const auto tick = [&] { clock.advance(kLoadingStepMs); };
    // step() tells which step the next tick draws, so the loop ends at 0 or at 31, from where the
    // next tick begins again at 0.
    while (loading->step() != 0 && loading->step() <= 30)
        tick();
    tick();  // step 0
    const QImage upright = loading->currentPicture().toImage();
    for (int i = 0; i < 15; ++i)
        tick();  // steps 1 to 15
    const QImage half = loading->currentPicture().toImage();
    for (int i = 0; i < 15; ++i)
        tick();  // steps 16 to 30
    EXPECT_EQ(loading->step(), 31u);
    // Thirty steps make a full turn, 12 degrees each. Turning a picture blends its pixels a
    // little, hence the margin of 2.
    EXPECT_LE(maxDifference(loading->currentPicture().toImage(), upright), 2);
    ASSERT_EQ(half.size(), QSize(64, 64));
    // Guards the check above, which an icon that never turned would pass as well.
    EXPECT_GT(maxDifference(half, upright), 100);

    // A new picture shows at its own size until the icon size is set again.
    FixtureDir dir;
    const QString big = dir.save("big.png", viewkittest::filledImage(100, 50, QColor(200, 200, 200)));
    loading->setIconPath(big);
    // The new picture is looked at after a tick, when the next step has been drawn from it.
    tick();
    EXPECT_EQ(loading->currentPicture().size(), QSize(100, 50));
    loading->setIconSize(QSize(32, 32));
    tick();
    // The icon size is a box to fit into with the proportions kept: 100 x 50 in 32 x 32 gives 32 x
    // 16.
    EXPECT_EQ(loading->currentPicture().size(), QSize(32, 16));
}
