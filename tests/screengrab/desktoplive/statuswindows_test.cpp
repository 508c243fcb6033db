// The status tip, the recording indicator, the live-time counter and the
// mini bar, with the clock the counters read put in by the test.

#include "callivetimehelper.h"
#include "desktopliveminbarwindow.h"
#include "desktopliveresources.h"
#include "desktoplivewindows.h"
#include "liveclock.h"
#include "qtwait.h"
#include "recordingstatuswindow.h"
#include "statustipwindow.h"
#include "uibuttoncontrol.h"
#include "uiimagecontrol.h"
#include "uilabelcontrol.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how live time is turned into text and how the small status windows behave after being
// built from their layouts. Where elapsed time matters, the test hands a FakeClock to the object,
// calls start(), moves nowMs forward and calls onTimer() by hand, so hours pass without waiting.
// The tip is the exception: its closing runs on a real timer, and kWaitMs bounds the wait for it.
// Windows go through init() before the test shows, starts or clicks them.
constexpr int kWaitMs = 3000;

struct FakeClock {
    uint64_t nowMs = 1000;
    LiveClock clock()
    {
        // The lambda keeps a pointer to this object and reads nowMs at each call, so a later
        // change to nowMs is seen at once. The FakeClock must therefore stay where it is for as
        // long as the clock is called.
        return [this] { return nowMs; };
    }
};

TEST(LiveTime, HoursMinutesSecondsWithUnboundedHours)
{
    const struct {
        uint64_t seconds;
        // Hours are not wrapped at a day: 3725 s is 1 h, 2 min and 5 s, while 360000 s is exactly
        // 100 h and takes a third digit.
        const char* text;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {360000, "100:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatLiveTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    // The start lies 1000 ms after now. The times are unsigned, so a plain subtraction would wrap
    // to a huge value; the result has to stop at zero.
    EXPECT_EQ(elapsedLiveTime(5000, 4000), QStringLiteral("00:00:00")) << "a clock that went back";
}

TEST(StatusWindows, TipFitsItsTextAndClosesItself)
{
    initDesktopLiveResources();
    std::unique_ptr<StatusTipWindow> tip(desktoplivetest::buildWindow<StatusTipWindow>(":/layout/statustipwindow.xml"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->size(), QSize(205, 50));
    tip->init();
    // The unique_ptr owns the tip. If closing deleted it too, the isVisible() poll at the end
    // would read a dead object and the pointer would delete it twice.
    tip->setAttribute(Qt::WA_DeleteOnClose, false);

    auto* label = tip->findChild<UILabelControl*>(QStringLiteral("tipTextLabel"));
    auto* icon = tip->findChild<UIImageControl*>(QStringLiteral("tipImage"));
    ASSERT_TRUE(label && icon);
    tip->show();
    tip->showTip(QStringLiteral("abc"), false, 5000);
    // The width follows the text: its advance in the label's own font, rounded up to a whole
    // pixel, plus 50. The height stays 50.
    EXPECT_EQ(tip->size(), QSize(qCeil(QFontMetricsF(label->font()).horizontalAdvance("abc")) + 50, 50));
    EXPECT_EQ(icon->imagePath(), QStringLiteral(":/theme/screengrab/normal_tip.png"));
    EXPECT_TRUE(tip->closeTimer().isActive());
    EXPECT_EQ(tip->closeTimer().interval(), 5000);
    // A new tip restarts the time with its own.
    tip->showTip(QStringLiteral("a longer warning"), true, 10000);
    EXPECT_EQ(tip->closeTimer().interval(), 10000);
    // More than 5000 ms left shows that the countdown really began again, which the interval alone
    // would not prove.
    EXPECT_GT(tip->closeTimer().remainingTime(), 5000);
    EXPECT_EQ(icon->imagePath(), QStringLiteral(":/theme/screengrab/warning_tip.png"));
    EXPECT_GT(tip->width(), qCeil(QFontMetricsF(label->font()).horizontalAdvance("abc")) + 50);

    tip->showTip(QStringLiteral("soon gone"), false, 20);
    EXPECT_TRUE(testsupport::waitFor([&] { return !tip->isVisible(); }, kWaitMs));
}

TEST(StatusWindows, RecordingIndicatorCountsFromItsStart)
{
    initDesktopLiveResources();
    std::unique_ptr<RecordingStatusWindow> recording(
        desktoplivetest::buildWindow<RecordingStatusWindow>(":/layout/recordingstatuswindow.xml"));
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->size(), QSize(125, 22));
    FakeClock clock;
    recording->setClock(clock.clock());
    recording->init();
    EXPECT_EQ(recording->timeText(), QStringLiteral("00:00:00"));
    auto* title = recording->findChild<UILabelControl*>(QStringLiteral("title_label"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), RecordingStatusWindow::tr("recording..."));

    recording->start();
    EXPECT_TRUE(recording->isCounting());
    // The extra 999 ms must be dropped, not rounded: 3725.999 s still reads 01:02:05, not
    // 01:02:06.
    clock.nowMs += 3725 * 1000 + 999;
    recording->onTimer();
    EXPECT_EQ(recording->timeText(), QStringLiteral("01:02:05"));
    recording->reset();
    EXPECT_EQ(recording->timeText(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(recording->isCounting());
    // A new start counts from then.
    recording->start();
    // Had the first start been kept, 3725.999 s plus 61 s would read 01:03:06 here.
    clock.nowMs += 61 * 1000;
    recording->onTimer();
    EXPECT_EQ(recording->timeText(), QStringLiteral("00:01:01"));
}

TEST(StatusWindows, LiveTimeCounterTellsTheTimeSinceTheLastStart)
{
    CalLiveTimeHelper counter;
    FakeClock clock;
    counter.setClock(clock.clock());
    QSignalSpy texts(&counter, &CalLiveTimeHelper::sigLiveTimeText);
    counter.start();
    EXPECT_TRUE(counter.isRunning());
    clock.nowMs += 3725 * 1000;
    counter.onTimer();
    // Without a fresh start the next text would be 01:02:07, from 3725 s plus 2 s.
    counter.start(); // again: counts from now, one timer
    clock.nowMs += 2000;
    counter.onTimer();
    // One text for each onTimer() call, so start() itself sends none.
    ASSERT_EQ(texts.count(), 2);
    EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("01:02:05"));
    EXPECT_EQ(texts.at(1).at(0).toString(), QStringLiteral("00:00:02"));
    counter.stop();
    EXPECT_FALSE(counter.isRunning());
}

TEST(StatusWindows, MiniBarHidesAndTellsOnce)
{
    initDesktopLiveResources();
    std::unique_ptr<DesktopLiveMinBarWindow> minBar(
        desktoplivetest::buildWindow<DesktopLiveMinBarWindow>(":/layout/minbarwindow.xml"));
    ASSERT_NE(minBar, nullptr);
    EXPECT_EQ(minBar->size(), QSize(29, 48));
    minBar->init();
    minBar->init(); // connected once all the same
    auto* button = minBar->findChild<UIButtonControl*>(QStringLiteral("max_btn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), DesktopLiveMinBarWindow::tr("show toolbar"));
    minBar->show();
    QSignalSpy clicked(minBar.get(), &DesktopLiveMinBarWindow::clicked);
    desktoplivetest::click(button);
    // A connection doubled by the second init() would count 2 here.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(minBar->isVisible());
}

} // namespace
