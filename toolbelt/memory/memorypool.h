#pragma once
// The process-wide pool behind mp_alloc and friends (internal to Toolbelt).
//
// Block format, inside a chunk of one size class:
//   [header: 2 bytes][payload: the class's size][guard: 2 bytes 0xCDAB][padding]
// The header holds the free flag (bit 0) and the index of the chunk that owns
// the block (bits 6 to 15). Payloads are 16-byte aligned, as the C heap's
// blocks are: the header sits in the 2 bytes before the payload and the
// stride is rounded up to 16. While a block is free, its first 8 payload bytes
// link it to the next free block of its class.
//
// All chunks are carved from one address range reserved at start-up and
// committed chunk by chunk, so "is this ours?" is a range test and no foreign
// memory is ever read.

#include "kxcriticalsection.h"
#include "locked.h"
#include "tuning.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class MemoryPool {
public:
    static constexpr int kBinCount = 13;
    static constexpr size_t kMaxPooledBytes = 256;
    static constexpr int kMaxChunks = toolbelt::tuning::kPoolMaxChunks;

    using DiagnosticHook = void (*)(const char* message);

    static MemoryPool& instance();

    void* allocate(size_t size);
    void release(void* p);
    void* resize(void* p, size_t size);
    int usableSize(const void* p);
    void setEnabled(bool on) { m_enabled.store(on, std::memory_order_relaxed); }

    static DiagnosticHook setDiagnosticHook(DiagnosticHook hook);

    // Size class of a request; 0 counts as the smallest.
    static int binOf(size_t size);
    static size_t payloadBytesOf(int bin);

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

private:
    struct Bin {
        size_t lastChunkBytes = 0;
        uint8_t* freeHead = nullptr;  // payload of the first free block
    };
    struct Chunk {
        uint8_t* start = nullptr;
        size_t bytes = 0;
        uint8_t* blocksEnd = nullptr;  // behind the stride of the last block laid
        int bin = 0;
        size_t payloadBytes = 0;
        uint32_t strideBytes = 0;
        uint64_t strideReciprocal = 0;  // for a division-free "is a block start" test
    };
    enum class Kind { Heap, Block, Damaged };
    enum class Problem { None, AllocCorrupt, RepeatFree, FreeCorrupt };
    struct Report {
        Problem problem = Problem::None;
        const void* block = nullptr;
    };

    // The chunks and free lists, reachable only under the pool's lock.
    struct State {
        size_t committedBytes = 0;
        int chunkCount = 0;
        Bin bins[kBinCount];
        Chunk chunks[kMaxChunks];
    };

    MemoryPool();
    ~MemoryPool() = delete;  // immortal: see instance()

    bool inArena(const void* p) const;
    // Inside the committed part of the arena, where a payload may start.
    bool isCommittedPayload(const State& state, const uint8_t* payload) const;
    Kind classify(const State& state, const uint8_t* payload, const Chunk** chunk) const;
    bool addChunk(State& state, int bin);
    uint8_t* pop(State& state, int bin, Report& report);
    static void emitReport(const Report& report)
    {
        if (report.problem != Problem::None)
            emitProblem(report);
    }
    static void emitProblem(const Report& report);

    // Immutable after construction.
    uint8_t* m_arena = nullptr;
    size_t m_arenaBytes = 0;

    std::atomic<bool> m_enabled{true};

    Locked<State, KxCriticalSection> m_state;
};
