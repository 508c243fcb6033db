// Toolbelt's pool against glibc's allocator, and KxString against
// std::u16string.
//   build/bench-bin/toolbelt_memory_bench

#include "kxstring.h"
#include "mempool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Block sizes cycling through the pool's range of 16 to 256 bytes.
constexpr int kBatch = 64;

std::vector<size_t> batchSizes()
{
    std::vector<size_t> sizes;
    // 61 and 241 share no factor, so the 64 sizes all differ and neighbours lie far apart: i = 0,
    // 1, 2, 3, 4 gives 16, 77, 138, 199, 19. The remainder is at most 240, which keeps each size
    // within the range.
    for (int i = 0; i < kBatch; ++i)
        sizes.push_back(16 + size_t(i * 61) % 241);
    return sizes;
}

template <void* (*Alloc)(size_t), void (*Free)(void*)>
void allocFreeBatch(benchmark::State& state)
{
    // Built before the timed loop, so the vector's own heap use stays out of the figures.
    const std::vector<size_t> sizes = batchSizes();
    void* blocks[kBatch];
    for (auto _ : state) {
        // The whole batch is allocated before its first block is freed, so 64 blocks are live at
        // once and an allocator can't serve each request with the block just returned. They go
        // back in the order they came, not in reverse.
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = Alloc(sizes[size_t(i)]);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kBatch; ++i)
            Free(blocks[i]);
    }
    // One item is an allocation with its free: 1,000 iterations count as 64,000 items.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PoolAllocFree(benchmark::State& state)
{
    allocFreeBatch<&kxMalloc, &kxFree>(state);
}

void BM_GlibcMallocFree(benchmark::State& state)
{
    allocFreeBatch<&std::malloc, &std::free>(state);
}

// Each of the four threads has its own sizes and blocks, so they can contend only inside the
// allocator.
BENCHMARK(BM_PoolAllocFree)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_GlibcMallocFree)->Threads(1)->Threads(4)->UseRealTime();

// A copy of a 40-unit text with 10 units appended: the copy shares and the
// append detaches.
const char16_t kBase[] = u"Velvane scene layer: desktop capture 01";
const char16_t kSuffix[] = u" (visible)";

void BM_KxStringCopyAppend(benchmark::State& state)
{
    const KxString base(kBase);
    const KxString suffix(kSuffix);
    for (auto _ : state) {
        // Made inside the loop, so each pass appends to an unchanged base; the copy's destruction
        // is timed too.
        KxString copy = base;
        copy.append(suffix);
        benchmark::DoNotOptimize(copy.constString());
    }
}

void BM_U16StringCopyAppend(benchmark::State& state)
{
    const std::u16string base(kBase);
    const std::u16string suffix(kSuffix);
    for (auto _ : state) {
        std::u16string copy = base;
        copy.append(suffix);
        benchmark::DoNotOptimize(copy.data());
    }
}

// A copy that is only read: sharing against a deep copy.
void BM_KxStringCopyOnly(benchmark::State& state)
{
    const KxString base(kBase);
    for (auto _ : state) {
        KxString copy = base;
        benchmark::DoNotOptimize(copy.constString());
    }
}

void BM_U16StringCopyOnly(benchmark::State& state)
{
    const std::u16string base(kBase);
    for (auto _ : state) {
        std::u16string copy = base;
        benchmark::DoNotOptimize(copy.data());
    }
}

// 256 units appended one at a time.
void BM_KxStringBuild(benchmark::State& state)
{
    for (auto _ : state) {
        KxString s;
        for (int i = 0; i < 256; ++i)
            s.append(char16_t(u'a' + i % 26));
        benchmark::DoNotOptimize(s.constString());
    }
}

void BM_U16StringBuild(benchmark::State& state)
{
    for (auto _ : state) {
        // Starts empty and reserves nothing, so growing the storage is part of each pass.
        std::u16string s;
        for (int i = 0; i < 256; ++i)
            s.push_back(char16_t(u'a' + i % 26));
        benchmark::DoNotOptimize(s.data());
    }
}

BENCHMARK(BM_KxStringCopyAppend);
BENCHMARK(BM_U16StringCopyAppend);
BENCHMARK(BM_KxStringCopyOnly);
BENCHMARK(BM_U16StringCopyOnly);
BENCHMARK(BM_KxStringBuild);
BENCHMARK(BM_U16StringBuild);

} // namespace

BENCHMARK_MAIN();
