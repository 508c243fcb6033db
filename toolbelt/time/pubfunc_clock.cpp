#include "pubfunc.h"

#include "logger.h"
#include "timeunits.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <ctime>

namespace {

using kxplat::kMsPerSecond;
using kxplat::kNsPerMs;
using kxplat::kNsPerSecond;
constexpr uint64_t kLongWaitMs = 10000;

std::atomic<int64_t> g_clockOffsetNs{0};
thread_local int64_t t_lastCounter = 0;

int64_t rawCounterNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * static_cast<int64_t>(kNsPerSecond) + ts.tv_nsec;
}

// The counter in nanoseconds; warns when it ever runs backwards on a thread.
uint64_t readCounter(const char* caller)
{
    const int64_t now = rawCounterNs() + g_clockOffsetNs.load(std::memory_order_relaxed);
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
    timespec ts {static_cast<time_t>(ms / kMsPerSecond), static_cast<long>((ms % kMsPerSecond) * kNsPerMs)};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool pubfunc::sleepToNS(uint64_t targetNs)
{
    const uint64_t now = getQPCTimeNS();
    if (now >= targetNs)
        return false;
    const uint64_t waitMs = (targetNs - now) / kNsPerMs;
    if (waitMs > kLongWaitMs)
        logError("pubfunc::sleepToNS wait = %" PRIu64 " ms", waitMs);
    // An absolute deadline on the raw clock: no sleep-and-spin needed. It is
    // built from a raw reading, so it is never negative; a target beyond the
    // clock's range saturates (the kernel caps it as well).
    const auto rawNow = static_cast<uint64_t>(rawCounterNs());
    const uint64_t remainingNs = targetNs - now;
    const uint64_t rawTarget = remainingNs > UINT64_MAX - rawNow ? UINT64_MAX : rawNow + remainingNs;
    const timespec deadline {static_cast<time_t>(rawTarget / kNsPerSecond),
                             static_cast<long>(rawTarget % kNsPerSecond)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    // Should the sleep end early for any other reason, the target still holds.
    while (getQPCTimeNS() < targetNs)
        OSSleep(1);
    return true;
}

void pubfunc::setClockOffsetForTesting(int64_t offsetNs)
{
    g_clockOffsetNs.store(offsetNs, std::memory_order_relaxed);
    t_lastCounter = 0;
}
