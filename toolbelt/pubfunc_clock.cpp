/*
 * Reads the monotonic clock and sleeps against it. The getters share readCounter(), which adds a
 * process-wide test offset and compares each reading with the last one on the same thread.
 * sleepToNS() takes targets on that shifted clock and removes the offset again before it asks the
 * kernel to wait.
 */
#include "pubfunc.h"

#include "logger.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <ctime>

namespace {

constexpr uint64_t kNsPerSecond = 1000000000ULL;
constexpr uint64_t kNsPerMs = 1000000ULL;
constexpr uint64_t kLongWaitMs = 10000;

std::atomic<int64_t> g_clockOffsetNs{0};
// Kept per thread, so the backwards check needs no locking and never compares readings of
// different threads.
thread_local int64_t t_lastCounter = 0;

// The raw counter in nanoseconds; warns when it ever runs backwards on a thread.
uint64_t readCounter(const char* caller)
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto now = static_cast<int64_t>(static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond +
                                          static_cast<uint64_t>(ts.tv_nsec)) +
                    g_clockOffsetNs.load(std::memory_order_relaxed);
    if (now < t_lastCounter)
        logError("pubfunc::%s WTF, clock went backwards! %" PRId64 " < %" PRId64, caller, now, t_lastCounter);
    t_lastCounter = now;
    return static_cast<uint64_t>(now);
}

} // namespace

void pubfunc::initClockFreq()
{
    // The monotonic clock counts nanoseconds; nothing to measure.
}

uint64_t pubfunc::getQPCTimeNS()
{
    return readCounter("getQPCTimeNS");
}

uint64_t pubfunc::getQPCTime100NS()
{
    return readCounter("getQPCTime100NS") / 100;
}

uint64_t pubfunc::getQPCTimeMS()
{
    return readCounter("getQPCTimeMS") / kNsPerMs;
}

void pubfunc::OSSleep(unsigned long ms)
{
    // Linux sleeps at least the time asked for; no rounding compensation.
    timespec ts {static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * kNsPerMs)};
    // An interrupted nanosleep() stores the time left in ts, so the loop waits only for the
    // remainder.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool pubfunc::sleepToNS(uint64_t targetNs)
{
    const uint64_t now = getQPCTimeNS();
    if (now >= targetNs)
        return false;
    const uint64_t waitMs = (targetNs - now) / kNsPerMs;
    // A long wait is only logged; the sleep still takes place.
    if (waitMs > kLongWaitMs)
        logError("pubfunc::sleepToNS wait = %" PRIu64 " ms", waitMs);
    // An absolute deadline on the same clock: no sleep-and-spin needed.
    const auto rawTarget = static_cast<int64_t>(targetNs) - g_clockOffsetNs.load(std::memory_order_relaxed);
    // Splits the target into seconds and nanoseconds: 2500000000 gives 2 and 500000000.
    timespec deadline {static_cast<time_t>(rawTarget / static_cast<int64_t>(kNsPerSecond)),
                       static_cast<long>(rawTarget % static_cast<int64_t>(kNsPerSecond))};
    // clock_nanosleep() returns the error instead of setting errno. The deadline is absolute, so a
    // restart after a signal doesn't lengthen the wait.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    return true;
}

void pubfunc::setClockOffsetForTesting(int64_t offsetNs)
{
    g_clockOffsetNs.store(offsetNs, std::memory_order_relaxed);
    // Clears the last reading, so a smaller offset doesn't log a backwards clock on this thread.
    t_lastCounter = 0;
}
