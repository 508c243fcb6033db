// The capture thread's schedule on a clock that the test drives: copies in
// the middle of each period, hand-on one period later, the skip limit, a
// change of rate and stopping.

#include "capturepacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr uint64_t kMs = 1000000;

// Time moves only when the pacer sleeps or a copy takes time.
class FakeClock : public CaptureClock {
public:
    uint64_t nowNs() override { return now; }
    bool sleepToNs(uint64_t targetNs) override
    {
        if (onSleep)
            onSleep(targetNs);
        if (now >= targetNs)
            return false;
        now = targetNs;
        return true;
    }

    uint64_t now = 1000 * kMs;
    std::function<void(uint64_t targetNs)> onSleep;
};

struct Event {
    enum Kind { HandOn, Copy, Skip } kind;
    uint64_t atNs;
    uint64_t dueNs = 0;  // of a copy: the middle of its period
};

class RecordingCycle : public CaptureCycle {
public:
    RecordingCycle(FakeClock& clock, std::atomic<bool>& stop) : m_clock(clock), m_stop(stop) {}

    void handOnPrevious() override { events.push_back({Event::HandOn, m_clock.now}); }
    void skipFrame() override { events.push_back({Event::Skip, m_clock.now}); }
    void copyFrame(uint64_t dueNs) override
    {
        events.push_back({Event::Copy, m_clock.now, dueNs});
        ++copies;
        if (onCopy)
            onCopy(copies);
        m_clock.now += copyCostNs;
        if (copies >= stopAfterCopies)
            m_stop = true;
    }

    std::vector<uint64_t> times(Event::Kind kind) const
    {
        std::vector<uint64_t> result;
        for (const Event& e : events) {
            if (e.kind == kind)
                result.push_back(e.atNs);
        }
        return result;
    }
    std::vector<uint64_t> dueTimes() const
    {
        std::vector<uint64_t> result;
        for (const Event& e : events) {
            if (e.kind == Event::Copy)
                result.push_back(e.dueNs);
        }
        return result;
    }

    std::vector<Event> events;
    int copies = 0;
    int stopAfterCopies = 1000;
    uint64_t copyCostNs = 0;
    std::function<void(int copies)> onCopy;

private:
    FakeClock& m_clock;
    std::atomic<bool>& m_stop;
};

class CapturePacerTest : public ::testing::Test {
protected:
    void run(int initialFps)
    {
        fps = initialFps;
        start = clock.now;
        CapturePacer pacer(clock, fps, stop);
        pacer.run(cycle);
    }

    FakeClock clock;
    std::atomic<int> fps {0};
    std::atomic<bool> stop {false};
    RecordingCycle cycle {clock, stop};
    uint64_t start = 0;
};

struct ScheduleCase {
    int fps;
    uint64_t firstCopyNs; // after the start
    uint64_t stepNs;      // between copies: two half periods
};

class CapturePacerScheduleTest : public CapturePacerTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(CapturePacerScheduleTest, CopiesMidPeriodAndHandsEachOnOnePeriodLater)
{
    const ScheduleCase c = GetParam();
    cycle.stopAfterCopies = 4;
    run(c.fps);
    const std::vector<uint64_t> copies = cycle.times(Event::Copy);
    const std::vector<uint64_t> handOns = cycle.times(Event::HandOn);
    ASSERT_EQ(copies.size(), 4u);
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(copies[i] - start, c.firstCopyNs + i * c.stepNs) << "copy " << i;
    EXPECT_EQ(cycle.dueTimes(), copies) << "a copy in time is due when it is made";
    // Each frame goes on right before the next copy; the last is never handed on.
    ASSERT_EQ(handOns.size(), 3u);
    for (size_t i = 0; i < handOns.size(); ++i)
        EXPECT_EQ(handOns[i], copies[i + 1]);
}

INSTANTIATE_TEST_SUITE_P(Rates, CapturePacerScheduleTest,
                         ::testing::Values(ScheduleCase {25, 60 * kMs, 40 * kMs},
                                           ScheduleCase {30, 49999999, 33333332},
                                           ScheduleCase {1, 1500 * kMs, 1000 * kMs}),
                         [](const ::testing::TestParamInfo<ScheduleCase>& param) {
                             return std::to_string(param.param.fps) + "fps";
                         });

struct SkipCase {
    int fps;
    int burst; // copies in a row while every copy overruns by three periods
};

class CapturePacerSkipTest : public CapturePacerTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(CapturePacerSkipTest, StopsCopyingOnceBehindBySkipLimitAndCatchesUpWithoutABurst)
{
    const SkipCase c = GetParam();
    const uint64_t periodNs = CapturePacer::periodNsFor(c.fps);
    cycle.copyCostNs = 3 * periodNs;
    cycle.stopAfterCopies = 2 * c.burst;
    run(c.fps);

    const std::vector<uint64_t> copies = cycle.times(Event::Copy);
    ASSERT_EQ(copies.size(), static_cast<size_t>(2 * c.burst));
    // In the burst every copy starts as soon as the previous one ended, and
    // each stands for its own period, one after the other...
    const std::vector<uint64_t> due = cycle.dueTimes();
    for (int i = 1; i < c.burst; ++i) {
        EXPECT_EQ(copies[i] - copies[i - 1], cycle.copyCostNs) << "copy " << i;
        EXPECT_EQ(due[i] - due[i - 1], periodNs / 2 * 2) << "copy " << i;
    }
    // ...then cycles only advance the schedule, each counted as skipped,
    // until a sleep is in time again: the next copy comes later, at a middle
    // of the schedule.
    EXPECT_GT(copies[c.burst] - copies[c.burst - 1], cycle.copyCostNs);
    EXPECT_EQ((copies[c.burst] - copies[0]) % (periodNs / 2 * 2), 0u);
    EXPECT_EQ(due[c.burst], copies[c.burst]);
    // Every period from the first copy to the last is copied or counted skipped.
    const uint64_t periods = (due.back() - due.front()) / (periodNs / 2 * 2) + 1;
    EXPECT_EQ(copies.size() + cycle.times(Event::Skip).size(), periods);
}

// The limit is 2 × (fps / 4) late sleeps: one copy in time, then one more per
// cycle (two late sleeps each) while the count stays below it.
INSTANTIATE_TEST_SUITE_P(Limits, CapturePacerSkipTest,
                         ::testing::Values(SkipCase {1, 1}, SkipCase {3, 1}, SkipCase {16, 4}, SkipCase {17, 4},
                                           SkipCase {20, 5}, SkipCase {25, 6}, SkipCase {30, 7}),
                         [](const ::testing::TestParamInfo<SkipCase>& param) {
                             return std::to_string(param.param.fps) + "fps";
                         });

TEST_F(CapturePacerTest, NewRateRestartsTheScheduleAtTheNextCycle)
{
    cycle.stopAfterCopies = 4;
    cycle.onCopy = [&](int copies) {
        if (copies == 2)
            fps = 30;
    };
    run(25);
    const std::vector<uint64_t> copies = cycle.times(Event::Copy);
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[0] - start, 60 * kMs);
    EXPECT_EQ(copies[1] - start, 100 * kMs);
    // The second cycle ends at 120 ms; from there one new period to the next
    // end, and the copy half a period after that.
    EXPECT_EQ(copies[2] - start, 120 * kMs + 33333333 + 16666666);
    EXPECT_EQ(copies[3] - copies[2], 33333332u);
}

TEST_F(CapturePacerTest, StopEndsTheRunAtTheNextCheck)
{
    // Set before the first cycle: nothing is copied.
    stop = true;
    run(25);
    EXPECT_TRUE(cycle.events.empty());

    // Set during the sleep to the middle: no copy in that cycle.
    stop = false;
    cycle.stopAfterCopies = 1000;
    clock.onSleep = [&](uint64_t targetNs) {
        if (targetNs - start >= 140 * kMs)
            stop = true;
    };
    run(25);
    EXPECT_EQ(cycle.copies, 2);

    // No rate: the run refuses to start.
    stop = false;
    cycle.copies = 0;
    clock.onSleep = nullptr;
    run(0);
    EXPECT_EQ(cycle.copies, 0);
}

} // namespace
