/*
 * Checks signals, their receivers and the scoped lock, with most of the weight on lifetimes and
 * threads. A receiver derives from has_slots, connect ties one of its methods to a signal, and
 * emit calls the connected slots in order before it returns. Either side may be destroyed first,
 * and the link then goes away. The threaded tests pass turns through atomics and join their
 * threads before reading plain results.
 */
#include "kxcsautolocker.h"
#include "sigslot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes "name:value" or just the name into a log it does not own, so the log must outlive it.
// Several recorders share one log, which makes the order of calls visible.
struct Recorder : sigslot::has_slots {
    explicit Recorder(std::vector<std::string>* log, std::string name = {}) : log(log), name(std::move(name)) {}
    void onValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void onNothing() { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};

} // namespace

TEST(Signals, ConnectOrderDuplicatesAndDeadReceivers)
{
    std::vector<std::string> log;
    sigslot::signal1<int> signal;
    auto a = std::make_unique<Recorder>(&log, "a");
    auto b = std::make_unique<Recorder>(&log, "b");
    signal.connect(a.get(), &Recorder::onValue);
    signal.connect(b.get(), &Recorder::onValue);
    signal.connect(a.get(), &Recorder::onValue);  // duplicate: ignored
    signal.emit(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));

    log.clear();
    // Destroying the receiver is enough to end its connection; nothing is disconnected by hand.
    a.reset();
    signal.emit(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:2"}));
}

TEST(Signals, SlotsThatChangeReceiversDuringEmission)
{
    std::vector<std::string> log;
    sigslot::signal0<> signal;

    struct Killer : sigslot::has_slots {
        // Points at the test's own unique_ptr, so the slot can destroy another receiver while the
        // signal is going through its list.
        std::unique_ptr<Recorder>* victim;
        void kill() { victim->reset(); }
    };
    struct Joiner : sigslot::has_slots {
        sigslot::signal0<>* signal;
        Recorder* newcomer;
        void join() { signal->connect(newcomer, &Recorder::onNothing); }
    };

    auto victim = std::make_unique<Recorder>(&log, "victim");
    Recorder newcomer(&log, "newcomer");
    Killer killer;
    killer.victim = &victim;
    Joiner joiner;
    joiner.signal = &signal;
    joiner.newcomer = &newcomer;

    // The order of these connections matters: the killer has to run before the victim's turn
    // comes.
    signal.connect(&killer, &Killer::kill);
    signal.connect(&joiner, &Joiner::join);
    signal.connect(victim.get(), &Recorder::onNothing);
    signal.emit();
    // The victim died before its turn; the newcomer joins from the next emission.
    EXPECT_TRUE(log.empty());
    // The joiner connects the newcomer a second time here; the duplicate is ignored, so the log
    // gets one entry and not two.
    signal.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"newcomer"}));
}

TEST(Signals, DisconnectAllAndSignalDestruction)
{
    std::vector<std::string> log;
    Recorder r(&log, "r");
    {
        sigslot::signal1<int> signal;
        signal.connect(&r, &Recorder::onValue);
        // Drops the connections but leaves the receiver usable, as the new connect below shows.
        r.disconnect_all();
        signal.emit(1);
        EXPECT_TRUE(log.empty());
        signal.connect(&r, &Recorder::onValue);
        signal.emit(2);
        EXPECT_EQ(log, (std::vector<std::string>{"r:2"}));

        sigslot::signal1<int> copy(signal);  // a copy has its own connections
        log.clear();
        copy.emit(3);
        EXPECT_EQ(log, (std::vector<std::string>{"r:3"}));
    }
    // Both signals are gone; the receiver still works.
    xsignals::signal<void(int)> other;
    // The same receiver type works with either spelling of the signal, sigslot or xsignals.
    other.connect(&r, &Recorder::onValue);
    other.emit(4);
    EXPECT_EQ(log.back(), "r:4");
}

TEST(Signals, ArgumentsOfEveryArity)
{
    // The slots combine their arguments differently, so a stale sum from an earlier call would not
    // match: 3 * 4 = 12, 1 * 2 * 3 * 4 = 24, and 1 + 2 + 3 + 4 + 3 = 13.
    struct Wide : sigslot::has_slots {
        int sum = 0;
        void two(int a, int b) { sum = a * b; }
        void four(int a, int b, int c, int d) { sum = a * b * c * d; }
        void five(int a, int b, int c, int d, const std::string& e) { sum = a + b + c + d + int(e.size()); }
        void seven(int a, int b, int c, int d, int e, int f, int& out) { out = a + b + c + d + e + f; }
    } wide;
    xsignals::signal<void(int, int, int, int, const std::string&)> five;
    sigslot::signal7<int, int, int, int, int, int, int&> seven;
    sigslot::signal2<int, int> two;
    xsignals::signal<void(int, int, int, int)> four;
    five.connect(&wide, &Wide::five);
    seven.connect(&wide, &Wide::seven);
    two.connect(&wide, &Wide::two);
    four.connect(&wide, &Wide::four);
    two.emit(3, 4);
    EXPECT_EQ(wide.sum, 12);
    four.emit(1, 2, 3, 4);
    EXPECT_EQ(wide.sum, 24);
    five.emit(1, 2, 3, 4, "abc");
    EXPECT_EQ(wide.sum, 13);
    int out = 0;
    seven.emit(1, 1, 1, 1, 1, 1, out);  // references stay references
    EXPECT_EQ(out, 6);
}

TEST(Signals, DestroyingAReceiverWaitsForItsRunningSlot)
{
    struct Slow : sigslot::has_slots {
        std::atomic<bool> entered{false};
        std::atomic<bool>* finished = nullptr;
        // Disconnecting here makes the wait happen while the members still exist. By the time the
        // base destructor runs they are already gone, and a slot still running would touch dead
        // atomics.
        ~Slow() override { disconnect_all(); }
        void onValue(int)
        {
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            *finished = true;
        }
    };
    sigslot::signal1<int> signal;
    std::atomic<bool> finished{false};
    auto slow = std::make_unique<Slow>();
    slow->finished = &finished;
    signal.connect(slow.get(), &Slow::onValue);
    std::thread emitter([&] { signal.emit(1); });
    // Destroying the receiver before the slot is entered would simply cancel the call, and
    // finished would stay false.
    while (!slow->entered)
        std::this_thread::yield();
    slow.reset();  // returns only when the slot has returned
    EXPECT_TRUE(finished);
    emitter.join();
}

TEST(Signals, ReceiverMayDestroyItselfInItsSlot)
{
    struct SelfDestruct : sigslot::has_slots {
        std::unique_ptr<SelfDestruct>* owner;
        // The object is gone when reset returns, so the slot may not touch any member after it.
        void onValue(int) { owner->reset(); }
    };
    sigslot::signal1<int> signal;
    auto self = std::make_unique<SelfDestruct>();
    self->owner = &self;
    signal.connect(self.get(), &SelfDestruct::onValue);
    signal.emit(1);  // must not wait for itself
    EXPECT_EQ(self, nullptr);
}

// Emitters, connectors and dying receivers on several threads at once.
TEST(Signals, ThreadStress)
{
    struct Counter : sigslot::has_slots {
        std::atomic<int>* calls;
        std::atomic<int> value{0};
        // Waits for running slots before the value member is destroyed, which the base destructor
        // could no longer do.
        ~Counter() override { disconnect_all(); }
        void onValue(int v)
        {
            value += v;  // touched only while alive: the destructor waits for running calls
            // Relaxed order is enough, since this is a plain count and no other data is published
            // through it.
            calls->fetch_add(1, std::memory_order_relaxed);
        }
    };
    sigslot::signal1<int> signal;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // The emitters take indexes 0 to 2 and the connectors 3 to 5; the two join loops below rely on
    // that order.
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            while (!stop)
                signal.emit(1);
        });
    // On a loaded machine the emitters may not have run yet after 300 rounds:
    // the connectors go on until a call went through (or a generous limit).
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < 300 || (calls.load() == 0 && std::chrono::steady_clock::now() < giveUpAt);
                 ++round) {
                auto counter = std::make_unique<Counter>();
                // Set before connecting, because an emitter on another thread may call the slot at
                // once.
                counter->calls = &calls;
                signal.connect(counter.get(), &Counter::onValue);
                std::this_thread::yield();
            }
        });
    // The connectors are joined while the emitters still run, so receivers keep dying under live
    // emissions to the end.
    for (size_t i = 3; i < threads.size(); ++i)
        threads[i].join();
    stop = true;
    for (size_t i = 0; i < 3; ++i)
        threads[i].join();
    EXPECT_GT(calls.load(), 0);
}

TEST(Locks, ReentrantAndScoped)
{
    KxCriticalSection cs;
    std::atomic<int> step{0};
    // Both results start as the opposite of what is expected, so an attempt that was never made
    // fails the test.
    bool triedWhileHeld = true;
    bool triedAfter = false;
    // The step counter passes the turn: 1 means the lock is held, 2 that the first attempt is
    // over, 3 that the lock has been released. The attempts need a thread of their own, because
    // the owner could enter again at any time.
    std::thread other([&] {
        while (step < 1)
            std::this_thread::yield();
        triedWhileHeld = cs.tryLock();
        step = 2;
        while (step < 3)
            std::this_thread::yield();
        triedAfter = cs.tryLock();
        if (triedAfter)
            cs.unlock();
    });
    cs.lock();
    {
        // A second entry by the same thread; a lock that is not reentrant would block here for
        // good. Leaving the scope undoes only this entry, so the unlock below is still needed.
        KxCSAutoLocker again(&cs);
        step = 1;
        while (step < 2)
            std::this_thread::yield();
    }
    cs.unlock();
    step = 3;
    // The results are plain bools, and the join is what makes them valid to read here.
    other.join();
    EXPECT_FALSE(triedWhileHeld);
    EXPECT_TRUE(triedAfter);

    // An early exit by exception leaves the section.
    try {
        KxCSAutoLocker locker(&cs);
        throw std::runtime_error("early");
    } catch (const std::runtime_error&) {
    }
    bool freeAgain = false;
    // This thread could enter even a section it still held, so only another thread can show that
    // it is free.
    std::thread probe([&] {
        freeAgain = cs.tryLock();
        if (freeAgain)
            cs.unlock();
    });
    probe.join();
    EXPECT_TRUE(freeAgain);
}
