/*
 * Exercises a block pool from outside: requests up to 256 bytes come from fixed size classes,
 * larger ones from the C heap, and misuse is answered with a message. The fixture installs a hook
 * that stores those messages, so a test can compare the exact text or show that nothing was said.
 * Freed blocks outlive a test on the pool's lists, so the tests look at blocks they took
 * themselves and then give them back. The last test passes blocks between four threads through
 * kxMalloc and kxFree.
 */
#include "mempool.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects the pool's reports for the test that runs.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is static and outlives each fixture object, so messages from an earlier test
        // must go before this one counts its own.
        reports().clear();
        m_previous = mp_setDiagnosticHook(&PoolTest::capture);
    }
    void TearDown() override { mp_setDiagnosticHook(m_previous); }

    // The hook is a plain function pointer with no room for a fixture pointer, so capture() can
    // only reach static state.
    static std::vector<std::string>& reports()
    {
        static std::vector<std::string> list;
        return list;
    }
    static void capture(const char* message) { reports().push_back(message); }

    // Writes an address as the pool's messages do: upper-case digits, zero-padded to at least
    // eight, so 0xAB12 becomes 0x0000AB12. Whole messages are compared, so a change of format on
    // either side fails the tests.
    static std::string hexOf(const void* p)
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%08" PRIXPTR, reinterpret_cast<uintptr_t>(p));
        return text;
    }

private:
    MpDiagnosticHook m_previous = nullptr;
};

} // namespace

// Classes step by 8 up to 32, by 16 up to 96 and by 32 up to 256, and a request is rounded up to
// the next one: 33 gets 48, 97 gets 128. A request for 0 bytes still gets a real block.
TEST_F(PoolTest, RequestsMapToSizeClasses)
{
    struct Case {
        size_t request;
        int usable;
    };
    const Case cases[] = {
        {0, 8},    {1, 8},     {8, 8},     {9, 16},    {10, 16},   {17, 24},   {24, 24},
        {25, 32},  {32, 32},   {33, 48},   {48, 48},   {49, 64},   {65, 80},   {81, 96},
        {96, 96},  {97, 128},  {128, 128}, {129, 160}, {161, 192}, {193, 224}, {225, 256},
        {256, 256},
    };
    for (const Case& c : cases) {
        void* p = mp_alloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(mp_size(p), c.usable) << "request " << c.request;
        // The 16-byte alignment holds even for classes such as 8 and 24 that are not multiples of
        // 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "request " << c.request;
        std::memset(p, 0x5A, size_t(c.usable));  // the whole class is usable
        mp_free(p);
    }

    // Larger requests come from the C heap and go back there.
    void* big = mp_alloc(257);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(mp_size(big), static_cast<int>(malloc_usable_size(big)));
    mp_free(big);
    EXPECT_EQ(mp_size(nullptr), 0);
    mp_free(nullptr);
    EXPECT_TRUE(reports().empty());
}

// A request for 40 falls in the 48-byte class, so both blocks share one list: b, freed last, is at
// its head with a behind it.
TEST_F(PoolTest, ReleasedBlocksAreReusedLastInFirstOut)
{
    void* a = mp_alloc(40);
    void* b = mp_alloc(40);
    mp_free(a);
    mp_free(b);
    EXPECT_EQ(mp_alloc(40), b);
    EXPECT_EQ(mp_alloc(40), a);
    mp_free(a);
    mp_free(b);
}

// The second mp_free must leave the list untouched. Linking p again would let two later requests
// receive the same address.
TEST_F(PoolTest, RepeatedReleaseIsReportedAndIgnored)
{
    void* p = mp_alloc(40);
    mp_free(p);
    mp_free(p);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "mp_free - repeat free block " + hexOf(p) + "!");

    // The block is on its list once: it comes back once.
    void* first = mp_alloc(40);
    void* second = mp_alloc(40);
    EXPECT_EQ(first, p);
    EXPECT_NE(second, p);
    mp_free(first);
    mp_free(second);
}

TEST_F(PoolTest, OverwrittenGuardIsReportedAndTheBlockStillReused)
{
    auto* p = static_cast<unsigned char*>(mp_alloc(24));
    ASSERT_EQ(mp_size(p), 24);
    p[24] = 0;  // one byte past the payload
    mp_free(p);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "mp_free - detect block " + hexOf(p) + " corrupt!");

    // Released all the same, with a fresh guard.
    EXPECT_EQ(mp_alloc(24), p);
    mp_free(p);
    // Still one report: had the damaged guard stayed in place, this second release would have been
    // reported too.
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(PoolTest, WritesIntoAReleasedBlockAreCaughtAtTheNextHandOut)
{
    auto* p = static_cast<unsigned char*>(mp_alloc(120));
    mp_free(p);
    std::memset(p, 0xEE, 8);  // overwrites the free-list link
    void* again = mp_alloc(120);
    EXPECT_EQ(again, p);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "mp_alloc - detect block " + hexOf(p) + " corrupt!");
    // The broken link is not followed: the next block is a fresh, valid one.
    void* next = mp_alloc(120);
    EXPECT_EQ(mp_size(next), 128);
    std::memset(next, 0, 128);
    mp_free(next);
    mp_free(again);
}

TEST_F(PoolTest, PointersThatAreNotBlocksAreNeverFollowed)
{
    auto* p = static_cast<unsigned char*>(mp_alloc(48));
    // Puts 0xFF in front of p + 16, so whatever the pool reads there as bookkeeping is really
    // payload.
    std::memset(p, 0xFF, 48);
    // Inside a block but not its start: reported, not handed to free().
    mp_free(p + 16);
    EXPECT_EQ(mp_size(p + 16), 0);
    EXPECT_EQ(mp_realloc(p + 16, 8), nullptr);
    // The three calls on the inner pointer add up to two reports. The proper release of p adds
    // none, so they left the real block intact.
    EXPECT_EQ(reports().size(), 2u);
    mp_free(p);
    EXPECT_EQ(reports().size(), 2u);
}

TEST_F(PoolTest, ResizeKeepsFittingBlocksAndMovesTheRest)
{
    auto* p = static_cast<unsigned char*>(mp_alloc(20));
    for (int i = 0; i < 24; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(mp_realloc(p, 24), p);  // the 24-byte class holds it
    EXPECT_EQ(mp_realloc(p, 3), p);   // never moved to a smaller class

    // 25 no longer fits the 24-byte class. All 24 bytes must travel although the last size asked
    // for was 3, so the copy has to go by the class size and not by the last request.
    auto* q = static_cast<unsigned char*>(mp_realloc(p, 25));
    ASSERT_NE(q, p);
    EXPECT_EQ(mp_size(q), 32);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(q[i], i + 1);
    EXPECT_EQ(mp_alloc(20), p);  // the old block went back to its list
    mp_free(p);

    // Out of the pool and back into the C heap's own routines.
    auto* h = static_cast<unsigned char*>(mp_realloc(q, 1000));
    EXPECT_EQ(h[23], 24);
    EXPECT_EQ(mp_size(h), static_cast<int>(malloc_usable_size(h)));
    h = static_cast<unsigned char*>(mp_realloc(h, 10));
    EXPECT_EQ(h[9], 10);
    EXPECT_EQ(mp_size(h), static_cast<int>(malloc_usable_size(h))) << "a heap block stays in the heap";
    mp_free(h);

    void* fresh = mp_realloc(nullptr, 10);
    EXPECT_EQ(mp_size(fresh), 16);
    mp_free(fresh);
    EXPECT_TRUE(reports().empty());
}

// mp_realloc must not return memory that is still on a free list, or the next request of that
// class would get it as well. The test leaves open whether q equals p; it only requires that
// nobody else receives q while it is held.
TEST_F(PoolTest, ResizeOfAReleasedBlockGivesANewOwner)
{
    auto* p = static_cast<unsigned char*>(mp_alloc(20));
    std::memset(p, 7, 24);
    mp_free(p);
    auto* q = static_cast<unsigned char*>(mp_realloc(p, 24));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "mp_free - detect block " + hexOf(p) + " corrupt!");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[23], 7);  // what the block still held past its link

    // q is handed out once: later requests never get it again.
    void* first = mp_alloc(20);
    void* second = mp_alloc(20);
    EXPECT_NE(first, q);
    EXPECT_NE(second, q);
    EXPECT_NE(first, second);
    mp_free(first);
    mp_free(second);
    mp_free(q);
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(PoolTest, SwitchedOffPoolUsesTheHeapAndStillTakesBackItsBlocks)
{
    void* pooled = mp_alloc(10);
    mp_enable(false);
    void* heap = mp_alloc(10);
    EXPECT_EQ(mp_size(heap), static_cast<int>(malloc_usable_size(heap)));
    mp_free(heap);
    mp_free(pooled);  // recognised whatever the flag says
    mp_enable(true);
    EXPECT_EQ(mp_alloc(10), pooled);
    mp_free(pooled);
    EXPECT_TRUE(reports().empty());
}

// All 20000 blocks are live together, 5120000 bytes of payload, so overlapping blocks would show
// as a repeated address or a wrong fill.
TEST_F(PoolTest, ManyBlocksSpanSeveralChunks)
{
    // 20000 blocks of 256 bytes need several chunks of that class.
    std::vector<unsigned char*> blocks;
    std::set<unsigned char*> distinct;
    for (int i = 0; i < 20000; ++i) {
        auto* p = static_cast<unsigned char*>(mp_alloc(256));
        // Block i carries the low byte of i, so block 300 holds 44. Its first and last bytes are
        // checked later to catch a neighbour running over either end.
        std::memset(p, i & 0xFF, 256);
        blocks.push_back(p);
        distinct.insert(p);
    }
    EXPECT_EQ(distinct.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(blocks[i][0], i & 0xFF);
        ASSERT_EQ(blocks[i][255], i & 0xFF);
        mp_free(blocks[i]);
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(PoolTest, BlocksMoveBetweenThreads)
{
    // Each thread allocates blocks of every class, keeps some and hands the
    // others to its neighbour, which checks and releases them.
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    struct Mailbox {
        std::mutex lock;
        std::vector<std::pair<unsigned char*, size_t>> blocks;
    };
    Mailbox boxes[kThreads];
    std::atomic<int> bad{0};

    auto check = [&](unsigned char* p, size_t size) {
        const auto tag = static_cast<unsigned char>(size);
        // The tag is the low byte of the size, so 299 leaves 43. Size 0 has no byte to check, and
        // size - 1 would wrap around.
        if (size > 0 && (p[0] != tag || p[size - 1] != tag))
            ++bad;
        kxFree(p);
    };
    auto worker = [&](int id) {
        // Seeding with the thread's number repeats the same sizes on each run; only the
        // interleaving varies.
        std::mt19937 random{static_cast<unsigned>(id)};
        std::vector<std::pair<unsigned char*, size_t>> own;
        for (int round = 0; round < kRounds; ++round) {
            // Sizes run from 0 to 299, on both sides of the 256-byte class limit.
            const size_t size = random() % 300;
            auto* p = static_cast<unsigned char*>(kxMalloc(size));
            std::memset(p, static_cast<unsigned char>(size), size);
            if (round % 3 == 0) {
                std::lock_guard<std::mutex> guard(boxes[(id + 1) % kThreads].lock);
                boxes[(id + 1) % kThreads].blocks.emplace_back(p, size);
            } else {
                own.emplace_back(p, size);
            }
            // Holds back up to 64 blocks and frees the oldest first, so releases do not simply
            // mirror the latest allocations.
            if (own.size() > 64) {
                check(own.front().first, own.front().second);
                own.erase(own.begin());
            }
            if (round % 64 == 0) {
                std::vector<std::pair<unsigned char*, size_t>> mail;
                {
                    std::lock_guard<std::mutex> guard(boxes[id].lock);
                    // The swap empties the box under the lock; checking and freeing follow outside
                    // it, so the neighbour can go on posting.
                    mail.swap(boxes[id].blocks);
                }
                for (auto& [block, blockSize] : mail)
                    check(block, blockSize);
            }
        }
        for (auto& [block, blockSize] : own)
            check(block, blockSize);
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back(worker, id);
    for (std::thread& t : threads)
        t.join();
    // A neighbour may post after the owner's last pick-up in round 19968, so blocks can remain
    // here. The threads are joined, so no lock is needed.
    for (Mailbox& box : boxes) {
        for (auto& [block, blockSize] : box.blocks)
            check(block, blockSize);
    }
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(reports().empty());
}
