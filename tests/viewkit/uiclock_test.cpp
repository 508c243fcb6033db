#include "uiclock.h"

#include "qtwait.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {
constexpr int kWaitMs = 5000;
} // namespace

// Qt's clock, which every control runs on outside the tests: a delay ticks
// once, a repeating timer until stopped, and a timer is a QTimer child of
// its context.
TEST(UIClock, QtTimersTickOnceOrUntilStopped)
{
    QObject context;
    int delays = 0;
    int repeats = 0;
    const std::unique_ptr<UITimer> delay = qtClock().makeTimer(&context, 1, false, [&] { ++delays; });
    const std::unique_ptr<UITimer> repeating = qtClock().makeTimer(&context, 1, true, [&] { ++repeats; });
    EXPECT_EQ(context.children().size(), 2);
    EXPECT_FALSE(delay->isActive());

    delay->start();
    EXPECT_TRUE(delay->isActive());
    ASSERT_TRUE(testsupport::waitFor([&] { return delays == 1; }, kWaitMs));
    EXPECT_FALSE(delay->isActive());
    // Three ticks of the other later, the delay has not ticked again.
    repeating->start();
    ASSERT_TRUE(testsupport::waitFor([&] { return repeats >= 3; }, kWaitMs));
    EXPECT_EQ(delays, 1);
    EXPECT_TRUE(repeating->isActive());
    repeating->stop();
    EXPECT_FALSE(repeating->isActive());
}

// A timer whose context went first is silent and harmless.
TEST(UIClock, ATimerOutlivingItsContextStaysStopped)
{
    auto context = std::make_unique<QObject>();
    const std::unique_ptr<UITimer> timer = qtClock().makeTimer(context.get(), 1, true, [] {});
    timer->start();
    context.reset();
    EXPECT_FALSE(timer->isActive());
    timer->start();
    EXPECT_FALSE(timer->isActive());
}
