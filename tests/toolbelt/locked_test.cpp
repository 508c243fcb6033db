// Locked<T>: data reached only through a guard that holds its lock.

#include "kxcriticalsection.h"
#include "locked.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>
#include <vector>

namespace {

// Two fields that must move together: a guard that did not exclude the
// others would let a reader see them apart (and the thread checker would
// name the race).
struct Pair {
    int first = 0;
    int second = 0;
};

template <class Mutex>
void expectGuardsExcludeEachOther()
{
    Locked<Pair, Mutex> shared;
    std::vector<std::thread> threads;
    int torn = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &torn] {
            for (int i = 0; i < 10000; ++i) {
                auto pair = shared.lock();
                if (pair->first != pair->second)
                    ++torn;
                ++pair->first;
                ++pair->second;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const auto pair = shared.lock();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(pair->first, 40000);
    EXPECT_EQ(pair->second, 40000);
}

TEST(Locked, GuardsExcludeEachOther)
{
    expectGuardsExcludeEachOther<std::mutex>();
    expectGuardsExcludeEachOther<KxCriticalSection>();
}

TEST(Locked, TryLockIsEmptyWhileAnotherGuardHoldsTheLock)
{
    Locked<int> value{7};
    bool gotItWhileHeld = true;
    {
        auto held = value.lock();
        std::thread([&] { gotItWhileHeld = static_cast<bool>(value.tryLock()); }).join();
    }
    EXPECT_FALSE(gotItWhileHeld);
    int seen = 0;
    std::thread([&] {
        if (auto guard = value.tryLock())
            seen = *guard;
    }).join();
    EXPECT_EQ(seen, 7);
}

TEST(Locked, TheGuardsLockServesAConditionVariable)
{
    Locked<int> value{0};
    std::condition_variable changed;
    std::thread producer([&] {
        *value.lock() = 42;
        changed.notify_one();
    });
    auto guard = value.lock();
    changed.wait(guard.lock(), [&guard] { return *guard != 0; });
    EXPECT_EQ(*guard, 42);
    producer.join();
}

} // namespace
