#include "pubfunc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kNsPerMs = 1000000ULL;
constexpr int64_t kNsPerDay = 24LL * 3600 * 1000000000LL;

// Resets the test offset however a test ends.
struct ClockOffset {
    explicit ClockOffset(int64_t offsetNs) { pubfunc::setClockOffsetForTesting(offsetNs); }
    ~ClockOffset() { pubfunc::setClockOffsetForTesting(0); }
};

} // namespace

// The three units agree near the origin and far from it (250 days of uptime
// overflows a counter × 1000 computed in 64 bits at nanosecond resolution).
TEST(Clock, UnitsAgreeNearAndFarFromTheOrigin)
{
    pubfunc::initClockFreq();
    for (int64_t offsetNs : {int64_t(0), 250 * kNsPerDay, 20000 * kNsPerDay}) {
        ClockOffset offset(offsetNs);
        const uint64_t ns = pubfunc::getQPCTimeNS();
        const uint64_t hundredNs = pubfunc::getQPCTime100NS();
        const uint64_t ms = pubfunc::getQPCTimeMS();
        const uint64_t nsAfter = pubfunc::getQPCTimeNS();
        EXPECT_GE(ns, uint64_t(offsetNs)) << offsetNs;
        EXPECT_GE(hundredNs, ns / 100) << offsetNs;
        EXPECT_LE(hundredNs, nsAfter / 100) << offsetNs;
        EXPECT_GE(ms, ns / kNsPerMs) << offsetNs;
        EXPECT_LE(ms, nsAfter / kNsPerMs) << offsetNs;
    }
}

TEST(Clock, MonotonicWithinAndAcrossThreads)
{
    // A reading published by one thread is never ahead of a later reading
    // taken by another.
    std::atomic<uint64_t> published{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            uint64_t last = 0;
            for (int i = 0; i < 20000; ++i) {
                const uint64_t seen = published.load(std::memory_order_acquire);
                const uint64_t now = pubfunc::getQPCTimeNS();
                if (now < last || now < seen)
                    failed = true;
                last = now;
                uint64_t expected = seen;
                while (expected < now && !published.compare_exchange_weak(expected, now, std::memory_order_release)) {
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed);
}

TEST(Clock, SleepToTargets)
{
    for (int64_t offsetNs : {int64_t(0), 250 * kNsPerDay}) {
        ClockOffset offset(offsetNs);
        // A target already passed returns false without sleeping.
        const uint64_t now = pubfunc::getQPCTimeNS();
        EXPECT_FALSE(pubfunc::sleepToNS(now - 5 * kNsPerMs));
        EXPECT_FALSE(pubfunc::sleepToNS(now));
        EXPECT_LT(pubfunc::getQPCTimeNS() - now, 20 * kNsPerMs);

        // A future target is reached, with a small overshoot.
        const uint64_t target = pubfunc::getQPCTimeNS() + 15 * kNsPerMs;
        EXPECT_TRUE(pubfunc::sleepToNS(target));
        const uint64_t woke = pubfunc::getQPCTimeNS();
        EXPECT_GE(woke, target) << offsetNs;
        EXPECT_LT(woke - target, 30 * kNsPerMs) << offsetNs;
    }
}

TEST(Clock, OSSleepSleepsAtLeastTheTimeAsked)
{
    const auto begin = std::chrono::steady_clock::now();
    pubfunc::OSSleep(0);
    pubfunc::OSSleep(10);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 10ms);
}
