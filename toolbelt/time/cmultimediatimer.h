#pragma once
// A periodic timer that is itself a signal without arguments: every period it
// emits on its own thread, and the receivers' slots run there.
//
// - Deadlines are absolute (start + k × period), so ticks do not drift however
//   long the slots take. When the slots overrun by more than a whole period
//   the missed ticks collapse into one, and the schedule keeps its phase.
// - Once stop() (or the destructor) returns, no tick is running and none will
//   start, whichever thread asked and however many ask at once. Called from
//   inside a tick, stop() returns at once; the running tick finishes and no
//   other follows, and a stop() on any other thread waits for that tick too.
//   Do not call stop() while holding a lock that one of the slots takes: it
//   waits for the slot.
// - To change the period, stop() and start() again: start() on a running
//   timer keeps the old period.

#include "sigslot.h"
#include "timerwaiter.h"
#include "toolbelt_global.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct MultimediaTimerRun;

class TOOLBELT_EXPORT CMultimediaTimer : public xsignals::signal<void()> {
public:
    static constexpr unsigned int kMinPeriodMs = 1;
    static constexpr unsigned int kMaxPeriodMs = 1000000;

    CMultimediaTimer();
    explicit CMultimediaTimer(TimerWaiterFactory waiters);
    ~CMultimediaTimer() override;
    CMultimediaTimer(const CMultimediaTimer&) = delete;
    CMultimediaTimer& operator=(const CMultimediaTimer&) = delete;

    // Starts ticking every `periodMs` (1 to 1000000) ms. True when running
    // afterwards; a running timer keeps its period and returns true.
    bool start(unsigned int periodMs);
    void stop();
    bool isStarted() const { return m_id.load(std::memory_order_acquire) != 0; }

    // The tick entry of a timer thread: emits when `timerId` is the running id.
    static void timerEventProc(unsigned int timerId, void* user);
    void innerTimerEventProc(unsigned int timerId);

private:
    static void runTicks(std::shared_ptr<MultimediaTimerRun> run, CMultimediaTimer* timer);
    void pruneFinishedRunsLocked();

    TimerWaiterFactory m_waiters;
    std::mutex m_controlLock;  // guards m_run, m_thread and m_endingRuns
    std::shared_ptr<MultimediaTimerRun> m_run;
    std::thread m_thread;
    // Runs told to stop whose thread may still be inside a tick.
    std::vector<std::shared_ptr<MultimediaTimerRun>> m_endingRuns;
    std::atomic<unsigned int> m_id{0};  // 0 = stopped
};
