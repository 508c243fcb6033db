#include "cmultimediatimer.h"

#include "polluntil.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {


constexpr uint64_t kMs = 1000000ULL;

// A clock that moves only when told: a wait jumps to its deadline plus a wake
// latency, and slots advance it by the work they pretend to do.
struct ScriptedClock {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t nowNs = 5000000 * kMs;  // far from zero on purpose
    uint64_t wakeLatencyNs = kMs / 5;
    size_t waitsBeforeBlocking = 0;  // later waits block until cancelled
    std::vector<uint64_t> deadlines;
    bool blocked = false;
    int waitersMade = 0;
    int waitersAlive = 0;
    int cancels = 0;

    void advance(uint64_t ns)
    {
        std::lock_guard<std::mutex> guard(lock);
        nowNs += ns;
    }
    uint64_t now()
    {
        std::lock_guard<std::mutex> guard(lock);
        return nowNs;
    }
    void waitUntilBlocked()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return blocked; });
    }
    std::vector<uint64_t> deadlinesSeen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deadlines;
    }
    // A stop() has begun: it cancels the run's waiter before it waits.
    void waitUntilCancelled()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return cancels > 0; });
    }
    int alive()
    {
        std::lock_guard<std::mutex> guard(lock);
        return waitersAlive;
    }
};

class ScriptedWaiter final : public TimerWaiter {
public:
    explicit ScriptedWaiter(ScriptedClock* clock) : m_clock(clock)
    {
        std::lock_guard<std::mutex> guard(m_clock->lock);
        ++m_clock->waitersAlive;
    }
    // The run that owned it has ended: its thread is gone.
    ~ScriptedWaiter() override
    {
        std::lock_guard<std::mutex> guard(m_clock->lock);
        --m_clock->waitersAlive;
    }

    uint64_t nowNs() override { return m_clock->now(); }
    bool waitUntilNs(uint64_t deadlineNs) override
    {
        std::unique_lock<std::mutex> guard(m_clock->lock);
        m_clock->deadlines.push_back(deadlineNs);
        if (m_cancelled)
            return false;
        if (m_clock->deadlines.size() > m_clock->waitsBeforeBlocking) {
            m_clock->blocked = true;
            m_clock->changed.notify_all();
            m_clock->changed.wait(guard, [&] { return m_cancelled; });
            return false;
        }
        m_clock->nowNs = std::max(m_clock->nowNs, deadlineNs) + m_clock->wakeLatencyNs;
        return true;
    }
    void cancel() override
    {
        std::lock_guard<std::mutex> guard(m_clock->lock);
        m_cancelled = true;
        ++m_clock->cancels;
        m_clock->changed.notify_all();
    }

private:
    ScriptedClock* m_clock;
    bool m_cancelled = false;
};

TimerWaiterFactory scriptedWaiters(ScriptedClock* clock)
{
    return [clock]() -> std::unique_ptr<TimerWaiter> {
        {
            std::lock_guard<std::mutex> guard(clock->lock);
            ++clock->waitersMade;
        }
        return std::make_unique<ScriptedWaiter>(clock);
    };
}

struct TickReceiver : sigslot::has_slots {
    ~TickReceiver() override { disconnect_all(); }
    void onTick()
    {
        if (std::this_thread::get_id() == callerThread)
            ranOnCaller = true;
        const int index = ticks.fetch_add(1);
        if (action)
            action(index);
    }
    std::thread::id callerThread = std::this_thread::get_id();
    std::atomic<int> ticks{0};
    std::atomic<bool> ranOnCaller{false};
    std::function<void(int)> action;
};

bool waitFor(const std::function<bool()>& condition)
{
    return testsupport::pollUntil(condition, 5000);
}

} // namespace

// Deadlines stay on start + k × period whatever the slots cost; an overrun of
// less than a period gives one late tick, a longer one skips to the grid.
TEST(MultimediaTimer, DeadlinesAreAbsolute)
{
    ScriptedClock clock;
    clock.waitsBeforeBlocking = 5;
    const uint64_t workNs[] = {1 * kMs, 9 * kMs + kMs / 2, 15 * kMs, 30 * kMs, 0};

    TickReceiver receiver;
    receiver.action = [&](int index) { clock.advance(workNs[index]); };
    CMultimediaTimer timer(scriptedWaiters(&clock));
    timer.connect(&receiver, &TickReceiver::onTick);

    const uint64_t startNs = clock.now();
    ASSERT_TRUE(timer.start(10));
    clock.waitUntilBlocked();
    timer.stop();

    // Tick 2 ends at 45.2 ms: the 40 ms tick is late and runs at once. Tick 3
    // ends at 75.4 ms: 50 and 60 are dropped, the schedule resumes at 70.
    const std::vector<uint64_t> expected = {10, 20, 30, 40, 70, 80};
    std::vector<uint64_t> seen;
    for (uint64_t deadline : clock.deadlinesSeen())
        seen.push_back(deadline - startNs);
    std::vector<uint64_t> expectedNs;
    for (uint64_t ms : expected)
        expectedNs.push_back(ms * kMs);
    EXPECT_EQ(seen, expectedNs);
    EXPECT_EQ(receiver.ticks.load(), 5);
    EXPECT_FALSE(receiver.ranOnCaller);
    EXPECT_FALSE(timer.isStarted());
}

TEST(MultimediaTimer, StartAndStopRules)
{
    ScriptedClock clock;  // every wait blocks: no ticks here
    CMultimediaTimer timer(scriptedWaiters(&clock));

    timer.stop();  // stopped: nothing happens
    for (unsigned int bad : {0u, CMultimediaTimer::kMaxPeriodMs + 1}) {
        EXPECT_FALSE(timer.start(bad)) << bad;
        EXPECT_FALSE(timer.isStarted());
    }
    EXPECT_EQ(clock.waitersMade, 0);

    ASSERT_TRUE(timer.start(40));
    EXPECT_TRUE(timer.start(40));
    EXPECT_TRUE(timer.start(5));  // keeps the running period
    clock.waitUntilBlocked();
    EXPECT_EQ(clock.waitersMade, 1);
    EXPECT_EQ(clock.deadlinesSeen().front() - (clock.now()), 40 * kMs);
    timer.stop();
    EXPECT_FALSE(timer.isStarted());

    // The period bounds themselves are accepted.
    for (unsigned int good : {CMultimediaTimer::kMinPeriodMs, CMultimediaTimer::kMaxPeriodMs}) {
        EXPECT_TRUE(timer.start(good)) << good;
        timer.stop();
    }

    // Without a timer service start fails and the timer stays stopped.
    CMultimediaTimer broken([] { return std::unique_ptr<TimerWaiter>(); });
    EXPECT_FALSE(broken.start(40));
    EXPECT_FALSE(broken.isStarted());
}

// The real clock: ticks come on the timer's thread, and none follows stop().
// How punctual they are and how soon stop() returns is measured by the
// runtime benchmark (BM_TimerLateness).
TEST(MultimediaTimer, RealClockTicksOnItsOwnThreadUntilStopped)
{
    TickReceiver receiver;
    CMultimediaTimer timer;
    timer.connect(&receiver, &TickReceiver::onTick);
    ASSERT_TRUE(timer.start(10));
    ASSERT_TRUE(waitFor([&] { return receiver.ticks.load() >= 3; }));
    timer.stop();
    // stop() joined the timer's thread: the count is final.
    const int ticks = receiver.ticks.load();
    EXPECT_FALSE(timer.isStarted());
    EXPECT_FALSE(receiver.ranOnCaller);
    EXPECT_EQ(receiver.ticks.load(), ticks);
}

TEST(MultimediaTimer, StopWaitsForTheRunningTick)
{
    ScriptedClock clock;
    clock.waitsBeforeBlocking = 1;  // one tick, then the thread waits for the stop
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    TickReceiver receiver;
    // The tick runs on until the destructor's stop() has begun.
    receiver.action = [&](int) {
        entered = true;
        clock.waitUntilCancelled();
        finished = true;
    };
    auto timer = std::make_unique<CMultimediaTimer>(scriptedWaiters(&clock));
    timer->connect(&receiver, &TickReceiver::onTick);
    ASSERT_TRUE(timer->start(1));
    ASSERT_TRUE(waitFor([&] { return entered.load(); }));
    timer.reset();  // the destructor stops first
    EXPECT_TRUE(finished);
    EXPECT_EQ(receiver.ticks.load(), 1);
}

// A tick that stopped its own timer is still waited for by a stop() on any
// other thread, as is the tick a concurrent stop() is joining.
TEST(MultimediaTimer, EveryStopWaitsForATickStillRunning)
{
    for (const bool slotStopsFirst : {true, false}) {
        SCOPED_TRACE(slotStopsFirst ? "the slot stopped its timer" : "two stops at once");
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
        TickReceiver receiver;
        CMultimediaTimer timer;
        receiver.action = [&](int index) {
            if (index > 0)
                return;
            if (slotStopsFirst)
                timer.stop();
            entered = true;
            testsupport::pollUntil([&] { return release.load(); }, 60000);
            finished = true;
        };
        timer.connect(&receiver, &TickReceiver::onTick);
        ASSERT_TRUE(timer.start(1));
        ASSERT_TRUE(waitFor([&] { return entered.load(); }));
        std::thread first;
        if (!slotStopsFirst) {
            first = std::thread([&] { timer.stop(); });
            ASSERT_TRUE(waitFor([&] { return !timer.isStarted(); }));
        }
        std::atomic<pid_t> secondTid{0};
        std::atomic<bool> finishedWhenStopReturned{false};
        std::thread second([&] {
            secondTid = ::gettid();
            timer.stop();
            finishedWhenStopReturned = finished.load();
        });
        // Released only once the second stop() is blocked, waiting for the tick.
        ASSERT_TRUE(waitFor([&] { return secondTid.load() != 0 && testsupport::threadIsBlocked(secondTid.load()); }));
        release = true;
        second.join();
        if (first.joinable())
            first.join();
        EXPECT_TRUE(finishedWhenStopReturned);
    }
}

// A slot may stop the timer, or destroy it, without waiting for itself; the
// timer can be started again afterwards.
TEST(MultimediaTimer, StopAndDestroyFromInsideATick)
{
    ScriptedClock clock;
    clock.waitsBeforeBlocking = 1000;  // the clock never holds a tick back
    TickReceiver receiver;
    auto timer = std::make_unique<CMultimediaTimer>(scriptedWaiters(&clock));
    receiver.action = [&](int) { timer->stop(); };
    timer->connect(&receiver, &TickReceiver::onTick);
    ASSERT_TRUE(timer->start(2));
    // A stop() from outside waits for the thread the slot stopped.
    ASSERT_TRUE(waitFor([&] { return !timer->isStarted(); }));
    timer->stop();
    EXPECT_EQ(receiver.ticks.load(), 1);
    ASSERT_TRUE(waitFor([&] { return clock.alive() == 0; }));

    receiver.action = [&](int) { timer.reset(); };
    ASSERT_TRUE(timer->start(2));
    // The run's waiter goes with the last of its thread.
    ASSERT_TRUE(waitFor([&] { return clock.alive() == 0 && receiver.ticks.load() >= 2; }));
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(receiver.ticks.load(), 2);
}
