#include "memorypool.h"

#include "logger.h"

#include <sys/mman.h>

#include <malloc.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace {

constexpr uint16_t kHeaderFree = 0x0001;
constexpr uint16_t kHeaderReservedBits = 0x003E;
constexpr int kChunkIndexShift = 6;
constexpr uint16_t kGuard = 0xCDAB;
constexpr size_t kHeaderBytes = 2;
constexpr size_t kGuardBytes = 2;
constexpr size_t kPayloadAlignment = 16;
// The first payload of a chunk; its header takes the 2 bytes before it.
constexpr size_t kFirstPayloadOffset = kPayloadAlignment;

static_assert(MemoryPool::kMaxChunks <= (0xFFFF >> kChunkIndexShift) + 1, "chunk index must fit the header");
static_assert(toolbelt::tuning::kPoolMaxChunkBytes <= 0xFFFFFFFFu, "offsets inside a chunk are 32-bit");

constexpr uint32_t strideOf(size_t payloadBytes)
{
    return uint32_t((kHeaderBytes + payloadBytes + kGuardBytes + kPayloadAlignment - 1) / kPayloadAlignment
                    * kPayloadAlignment);
}

// x % d without a division (Lemire's method, exact for 32-bit x and d),
// given reciprocalOf(d). Every release checks a pointer this way.
constexpr uint64_t reciprocalOf(uint32_t d)
{
    return ~uint64_t(0) / d + 1;
}
uint32_t remainderOf(uint32_t x, uint64_t reciprocal, uint32_t d)
{
    const uint64_t low = reciprocal * x;
    return uint32_t((static_cast<unsigned __int128>(low) * d) >> 64);
}

// Headers, guards and links are read and written with memcpy: they sit at
// offsets that no C++ object of that type lives at.
uint16_t loadHeader(const uint8_t* payload)
{
    uint16_t v;
    std::memcpy(&v, payload - kHeaderBytes, sizeof v);
    return v;
}
void storeHeader(uint8_t* payload, uint16_t v) { std::memcpy(payload - kHeaderBytes, &v, sizeof v); }
uint16_t loadGuard(const uint8_t* payload, size_t payloadBytes)
{
    uint16_t v;
    std::memcpy(&v, payload + payloadBytes, sizeof v);
    return v;
}
void storeGuard(uint8_t* payload, size_t payloadBytes) { std::memcpy(payload + payloadBytes, &kGuard, sizeof kGuard); }
uint8_t* loadLink(const uint8_t* payload)
{
    uint8_t* v;
    std::memcpy(&v, payload, sizeof v);
    return v;
}
void storeLink(uint8_t* payload, uint8_t* next) { std::memcpy(payload, &next, sizeof next); }

bool tracerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 10, "TracerPid:") == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

// A report (a repeated release, a damaged guard) is for a developer at a
// debugger: Toolbelt opens no log, a user's terminal should not fill with
// them, and the pool goes on safely after each, so it never stops the process.
void defaultDiagnosticHook(const char* message)
{
    if (tracerAttached()) {
        std::fputs(message, stderr);
        std::fputc('\n', stderr);
    }
}

std::atomic<MemoryPool::DiagnosticHook> g_diagnosticHook{&defaultDiagnosticHook};

} // namespace

MemoryPool& MemoryPool::instance()
{
    // Made on first use and never destroyed: objects torn down by exit
    // handlers still release their blocks here, not to the C heap.
    static MemoryPool* const pool = new MemoryPool();
    return *pool;
}

MemoryPool::MemoryPool()
{
    // Reserve the address space of the largest possible pool at once; chunks
    // are committed inside it as they are needed and never returned.
    const size_t bytes = size_t(kMaxChunks) * toolbelt::tuning::kPoolMaxChunkBytes;
    void* range = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) {
        logWarning("MemoryPool::MemoryPool cannot reserve the pool, every block comes from the C heap");
        return;
    }
    m_arena = static_cast<uint8_t*>(range);
    m_arenaBytes = bytes;
}

MemoryPool::DiagnosticHook MemoryPool::setDiagnosticHook(DiagnosticHook hook)
{
    return g_diagnosticHook.exchange(hook ? hook : &defaultDiagnosticHook);
}

int MemoryPool::binOf(size_t size)
{
    if (size <= 32)
        return size == 0 ? 0 : int((size - 1) / 8);
    if (size <= 96)
        return int((size - 33) / 16) + 4;
    return int((size - 97) / 32) + 8;
}

size_t MemoryPool::payloadBytesOf(int bin)
{
    if (bin < 4)
        return 8 * size_t(bin + 1);
    if (bin < 8)
        return 16 * size_t(bin - 1);
    return 32 * size_t(bin - 4);
}

bool MemoryPool::inArena(const void* p) const
{
    const auto addr = reinterpret_cast<uintptr_t>(p);
    const auto base = reinterpret_cast<uintptr_t>(m_arena);
    return m_arena && addr >= base && addr - base < m_arenaBytes;
}

bool MemoryPool::isCommittedPayload(const State& state, const uint8_t* payload) const
{
    const auto addr = reinterpret_cast<uintptr_t>(payload);
    const auto base = reinterpret_cast<uintptr_t>(m_arena);
    if (!m_arena || addr < base)
        return false;
    const uintptr_t offset = addr - base;
    return offset % kPayloadAlignment == 0 && offset >= kFirstPayloadOffset && offset < state.committedBytes;
}

MemoryPool::Kind MemoryPool::classify(const State& state, const uint8_t* payload, const Chunk** chunkOut) const
{
    if (!inArena(payload))
        return Kind::Heap;
    // Inside our range the pointer is never the C heap's; anything that is
    // not exactly one of our blocks is damage.
    if (!isCommittedPayload(state, payload))
        return Kind::Damaged;
    const uint16_t header = loadHeader(payload);
    const int index = header >> kChunkIndexShift;
    if ((header & kHeaderReservedBits) != 0 || index >= state.chunkCount)
        return Kind::Damaged;
    const Chunk& chunk = state.chunks[index];
    // The start of a block laid in this chunk.
    if (payload < chunk.start + kFirstPayloadOffset || payload >= chunk.blocksEnd
        || remainderOf(uint32_t(payload - chunk.start - kFirstPayloadOffset), chunk.strideReciprocal,
                       chunk.strideBytes) != 0)
        return Kind::Damaged;
    *chunkOut = &chunk;
    return Kind::Block;
}

bool MemoryPool::addChunk(State& state, int bin)
{
    Bin& b = state.bins[bin];
    const size_t bytes = std::clamp(b.lastChunkBytes * 2, toolbelt::tuning::kPoolMinChunkBytes,
                                    toolbelt::tuning::kPoolMaxChunkBytes);
    if (state.chunkCount >= kMaxChunks || state.committedBytes + bytes > m_arenaBytes)
        return false;
    uint8_t* start = m_arena + state.committedBytes;
    // Never-touched anonymous memory: already zero.
    if (::mprotect(start, bytes, PROT_READ | PROT_WRITE) != 0)
        return false;
    state.committedBytes += bytes;

    const int index = state.chunkCount;
    const size_t payloadBytes = payloadBytesOf(bin);
    const uint32_t stride = strideOf(payloadBytes);
    const size_t count = (bytes - kFirstPayloadOffset) / stride;
    state.chunks[index] = Chunk{start, bytes, start + kFirstPayloadOffset + count * stride, bin,
                            payloadBytes, stride, reciprocalOf(stride)};

    // Linked in address order with the first block at the head: lay them
    // from the last.
    const auto header = static_cast<uint16_t>((index << kChunkIndexShift) | kHeaderFree);
    uint8_t* next = b.freeHead;
    for (size_t k = count; k-- > 0;) {
        uint8_t* payload = start + kFirstPayloadOffset + k * stride;
        storeHeader(payload, header);
        storeGuard(payload, payloadBytes);
        storeLink(payload, next);
        next = payload;
    }
    b.freeHead = next;
    b.lastChunkBytes = bytes;
    ++state.chunkCount;
    return true;
}

uint8_t* MemoryPool::pop(State& state, int bin, Report& report)
{
    Bin& b = state.bins[bin];
    uint8_t* payload = b.freeHead;
    const size_t payloadBytes = payloadBytesOf(bin);
    const uint16_t header = loadHeader(payload);
    uint8_t* next = loadLink(payload);

    bool damaged = (header & kHeaderFree) == 0 || loadGuard(payload, payloadBytes) != kGuard;
    if (next && !isCommittedPayload(state, next)) {
        // The link was overwritten after the release: following it would hand
        // out foreign memory, so the rest of this list is given up.
        damaged = true;
        next = nullptr;
    }
    if (damaged)
        report = Report{Problem::AllocCorrupt, payload};

    b.freeHead = next;
    storeHeader(payload, static_cast<uint16_t>(header & ~kHeaderFree));
    storeGuard(payload, payloadBytes);
    return payload;
}

void* MemoryPool::allocate(size_t size)
{
    if (!m_enabled.load(std::memory_order_relaxed) || size > kMaxPooledBytes || !m_arena)
        return std::malloc(size ? size : 1);

    const int bin = binOf(size);
    Report report;
    uint8_t* block = nullptr;
    {
        auto state = m_state.lock();
        if (!state->bins[bin].freeHead)
            addChunk(*state, bin);
        if (state->bins[bin].freeHead)
            block = pop(*state, bin, report);
    }
    emitReport(report);
    // Chunk table full or no memory for a chunk: the C heap serves it.
    return block ? block : std::malloc(size ? size : 1);
}

void MemoryPool::release(void* p)
{
    if (!p)
        return;
    if (!inArena(p)) {
        std::free(p);
        return;
    }
    auto* payload = static_cast<uint8_t*>(p);
    Report report;
    {
        auto state = m_state.lock();
        const Chunk* chunk = nullptr;
        if (classify(*state, payload, &chunk) != Kind::Block) {
            report = Report{Problem::FreeCorrupt, p};
        } else {
            const uint16_t header = loadHeader(payload);
            if (header & kHeaderFree) {
                report = Report{Problem::RepeatFree, p};
            } else {
                if (loadGuard(payload, chunk->payloadBytes) != kGuard)
                    report = Report{Problem::FreeCorrupt, p};
                Bin& b = state->bins[chunk->bin];
                storeHeader(payload, static_cast<uint16_t>(header | kHeaderFree));
                storeGuard(payload, chunk->payloadBytes);
                storeLink(payload, b.freeHead);
                b.freeHead = payload;
            }
        }
    }
    emitReport(report);
}

void* MemoryPool::resize(void* p, size_t size)
{
    if (!p)
        return allocate(size);
    if (!inArena(p))
        return std::realloc(p, size ? size : 1);  // realloc(p, 0) would free p

    auto* payload = static_cast<uint8_t*>(p);
    Report report;
    size_t payloadBytes = 0;
    bool wasFree = false;
    uint8_t saved[kMaxPooledBytes];
    {
        const auto state = m_state.lock();
        const Chunk* chunk = nullptr;
        if (classify(*state, payload, &chunk) != Kind::Block) {
            report = Report{Problem::FreeCorrupt, p};
        } else {
            payloadBytes = chunk->payloadBytes;
            const uint16_t header = loadHeader(payload);
            wasFree = (header & kHeaderFree) != 0;
            if (wasFree) {
                // A released block stays on its free list; its caller gets a
                // new block with what it still held, so nobody shares one.
                report = Report{Problem::FreeCorrupt, p};
                std::memcpy(saved, payload, payloadBytes);
            } else if (payloadBytes >= size) {
                if (loadGuard(payload, payloadBytes) != kGuard)
                    report = Report{Problem::FreeCorrupt, p};
                storeGuard(payload, payloadBytes);
            }
        }
    }
    emitReport(report);
    if (payloadBytes == 0)
        return nullptr;  // not one of our blocks: refuse, as a failed realloc does
    if (!wasFree && payloadBytes >= size)
        return p;

    void* fresh = allocate(size);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, wasFree ? saved : payload, std::min(payloadBytes, size));
    if (!wasFree)
        release(p);
    return fresh;
}

int MemoryPool::usableSize(const void* p)
{
    if (!p)
        return 0;
    if (!inArena(p))
        return int(::malloc_usable_size(const_cast<void*>(p)));
    const auto state = m_state.lock();
    const Chunk* chunk = nullptr;
    if (classify(*state, static_cast<const uint8_t*>(p), &chunk) != Kind::Block)
        return 0;
    return int(chunk->payloadBytes);
}

void MemoryPool::emitProblem(const Report& report)
{
    char message[toolbelt::tuning::kPoolMaxDiagnosticChars + 1];
    const auto addr = reinterpret_cast<uintptr_t>(report.block);
    switch (report.problem) {
    case Problem::AllocCorrupt:
        std::snprintf(message, sizeof message, "mp_alloc - detect block 0x%08" PRIXPTR " corrupt!", addr);
        break;
    case Problem::RepeatFree:
        std::snprintf(message, sizeof message, "mp_free - repeat free block 0x%08" PRIXPTR "!", addr);
        break;
    case Problem::FreeCorrupt:
        std::snprintf(message, sizeof message, "mp_free - detect block 0x%08" PRIXPTR " corrupt!", addr);
        break;
    case Problem::None:
        return;
    }
    g_diagnosticHook.load()(message);
}
