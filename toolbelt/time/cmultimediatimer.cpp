#include "cmultimediatimer.h"

#include "logger.h"
#include "monotonicwaiter.h"
#include "timeunits.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <system_error>

namespace {

class MonotonicTimerWaiter final : public TimerWaiter {
public:
    bool isValid() const { return m_waiter.isValid(); }
    uint64_t nowNs() override { return kxplat::MonotonicWaiter::nowNs(); }
    bool waitUntilNs(uint64_t deadlineNs) override { return m_waiter.waitUntilNs(deadlineNs); }
    void cancel() override { m_waiter.cancel(); }

private:
    kxplat::MonotonicWaiter m_waiter;
};

unsigned int nextTimerId()
{
    static std::atomic<unsigned int> lastId{0};
    unsigned int id = 0;
    while (id == 0)
        id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

} // namespace

// One start-to-stop span of a timer, shared by the timer and its thread, so
// the thread never needs the timer once it has been told to stop.
struct MultimediaTimerRun {
    std::unique_ptr<TimerWaiter> waiter;
    uint64_t periodNs = 0;
    uint64_t firstDeadlineNs = 0;
    unsigned int id = 0;
    std::atomic<bool> stopRequested{false};

    // Set by the thread as its very last step.
    void markFinished()
    {
        std::lock_guard<std::mutex> guard(finishLock);
        finished = true;
        finishCondition.notify_all();
    }
    void waitFinished()
    {
        std::unique_lock<std::mutex> guard(finishLock);
        finishCondition.wait(guard, [this] { return finished; });
    }
    bool isFinished()
    {
        std::lock_guard<std::mutex> guard(finishLock);
        return finished;
    }

private:
    std::mutex finishLock;
    std::condition_variable finishCondition;
    bool finished = false;
};

namespace {

// The run whose tick this thread is in, if it is a timer thread.
thread_local const MultimediaTimerRun* t_tickingRun = nullptr;

} // namespace

TimerWaiterFactory monotonicTimerWaiters()
{
    return []() -> std::unique_ptr<TimerWaiter> {
        auto waiter = std::make_unique<MonotonicTimerWaiter>();
        if (!waiter->isValid())
            return nullptr;
        return waiter;
    };
}

CMultimediaTimer::CMultimediaTimer() : CMultimediaTimer(monotonicTimerWaiters()) {}

CMultimediaTimer::CMultimediaTimer(TimerWaiterFactory waiters) : m_waiters(std::move(waiters)) {}

CMultimediaTimer::~CMultimediaTimer()
{
    stop();
}

bool CMultimediaTimer::start(unsigned int periodMs)
{
    std::lock_guard<std::mutex> guard(m_controlLock);
    if (m_run)
        return true;
    pruneFinishedRunsLocked();
    if (periodMs < kMinPeriodMs || periodMs > kMaxPeriodMs) {
        logWarning("CMultimediaTimer::start period out of range, period = %u ms", periodMs);
        return false;
    }
    auto run = std::make_shared<MultimediaTimerRun>();
    run->waiter = m_waiters ? m_waiters() : nullptr;
    if (!run->waiter) {
        logError("CMultimediaTimer::start no timer service, period = %u ms", periodMs);
        return false;
    }
    run->periodNs = periodMs * kxplat::kNsPerMs;
    run->firstDeadlineNs = run->waiter->nowNs() + run->periodNs;
    run->id = nextTimerId();
    // The id is in place before the thread exists, so the first tick counts.
    m_id.store(run->id, std::memory_order_release);
    try {
        m_thread = std::thread(&CMultimediaTimer::runTicks, run, this);
    } catch (const std::system_error& e) {
        m_id.store(0, std::memory_order_release);
        logError("CMultimediaTimer::start thread failed, error = %s", e.what());
        return false;
    }
    m_run = std::move(run);
    return true;
}

void CMultimediaTimer::stop()
{
    std::shared_ptr<MultimediaTimerRun> run;
    std::thread thread;
    std::vector<std::shared_ptr<MultimediaTimerRun>> ending;
    {
        std::lock_guard<std::mutex> guard(m_controlLock);
        if (m_run) {
            run = std::move(m_run);
            thread = std::move(m_thread);
            m_id.store(0, std::memory_order_release);
            m_endingRuns.push_back(run);
        }
        ending = m_endingRuns;
    }
    if (run) {
        run->stopRequested.store(true, std::memory_order_release);
        run->waiter->cancel();
        // From inside a tick the thread cannot wait for itself: it ends on
        // its own once the tick returns, touching only the run it shares.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    // Any other caller waits for ticks still running: one that stopped its
    // own timer, or the one a concurrent stop() is joining.
    const bool insideATick = std::any_of(ending.begin(), ending.end(),
                                         [](const auto& ended) { return ended.get() == t_tickingRun; });
    if (insideATick)
        return;
    for (const auto& ended : ending)
        ended->waitFinished();
    std::lock_guard<std::mutex> guard(m_controlLock);
    pruneFinishedRunsLocked();
}

void CMultimediaTimer::pruneFinishedRunsLocked()
{
    m_endingRuns.erase(std::remove_if(m_endingRuns.begin(), m_endingRuns.end(),
                                      [](const auto& ended) { return ended->isFinished(); }),
                       m_endingRuns.end());
}

void CMultimediaTimer::timerEventProc(unsigned int timerId, void* user)
{
    if (user)
        static_cast<CMultimediaTimer*>(user)->innerTimerEventProc(timerId);
}

void CMultimediaTimer::innerTimerEventProc(unsigned int timerId)
{
    if (timerId != 0 && timerId == m_id.load(std::memory_order_acquire))
        emit();
}

void CMultimediaTimer::runTicks(std::shared_ptr<MultimediaTimerRun> run, CMultimediaTimer* timer)
{
    ::pthread_setname_np(::pthread_self(), "mmtimer");
    t_tickingRun = run.get();
    TimerWaiter& waiter = *run->waiter;
    const uint64_t periodNs = run->periodNs;
    uint64_t deadlineNs = run->firstDeadlineNs;
    while (waiter.waitUntilNs(deadlineNs)) {
        // A stop() on another thread waits for this thread, so the timer is
        // alive as long as no stop was asked for.
        if (run->stopRequested.load(std::memory_order_acquire))
            break;
        timerEventProc(run->id, timer);
        // A slot may have stopped or even destroyed the timer.
        if (run->stopRequested.load(std::memory_order_acquire))
            break;
        deadlineNs += periodNs;
        const uint64_t nowNs = waiter.nowNs();
        if (nowNs >= deadlineNs + periodNs)
            deadlineNs += (nowNs - deadlineNs) / periodNs * periodNs;
    }
    t_tickingRun = nullptr;
    run->markFinished();
}
