// The program's allocator setting: a picture-sized block that a thread
// frees goes back to the kernel, also once glibc has seen such a block
// freed. By its own rule glibc would then raise its mmap threshold above
// the block, and the next one would stay resident in the thread's arena.

#include "processallocator.h"
#include "velvaneapptuning.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The bytes that blocks with mappings of their own hold, beyond what they
// held before, while a thread new to the allocator holds a block of
// `bytes`, the second of that size it asked for (the first freed).
size_t mappedWhileHeld(size_t bytes)
{
    size_t mapped = 0;
    std::thread([&] {
        void* first = std::malloc(bytes);
        ASSERT_NE(first, nullptr);
        std::memset(first, 1, bytes);
        std::free(first);
        const size_t before = mallinfo2().hblkhd;
        void* second = std::malloc(bytes);
        ASSERT_NE(second, nullptr);
        std::memset(second, 1, bytes);
        const size_t held = mallinfo2().hblkhd;
        mapped = held > before ? held - before : 0;
        std::free(second);
    }).join();
    return mapped;
}

} // namespace

TEST(ProcessAllocator, PictureSizedBlocksAreMappedApartAfterOneWasFreed)
{
    ASSERT_EQ(fixMmapThreshold(), velvaneapp::tuning::kMmapThresholdBytes);
    // A 720p canvas, a 1080p frame.
    for (const size_t bytes : {size_t(1280) * 720 * 4, size_t(1920) * 1080 * 4}) {
        SCOPED_TRACE(bytes);
        EXPECT_GE(mappedWhileHeld(bytes), bytes);
    }
}
