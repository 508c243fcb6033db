#pragma once
// The storage blocks of KxString and KxByteArray (internal to Toolbelt): a
// 16-byte header {ref, alloc, size, reserved} followed by alloc + 1 units, the
// unit after the last always 0. One implementation serves both types; only
// the unit differs (char16_t and char).

#include "kxatomicint.h"
#include "mempool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace toolbelt::detail {

// The largest block, in bytes of content: sizes are 32-bit signed and the
// header and terminator must still fit.
constexpr int64_t kMaxBlockCapacity = 0x7FFFFF00;

// The growth step of both block types. Each step clears one single bit:
// x < 64 gets +16 with bit 4 cleared, x < 4096 gets +64 with bit 6 cleared,
// anything larger +4096 with bit 12 cleared. It is not a rounding to a
// multiple, and the result is never below x.
constexpr int64_t singleBitGrow(int64_t x)
{
    if (x < 64)
        return (x + 16) & ~int64_t(16);
    if (x < 4096)
        return (x + 64) & ~int64_t(64);
    return (x + 4096) & ~int64_t(4096);
}

// kxMalloc and kxRealloc for blocks that the string types cannot do without:
// running out of memory there ends the process with a log line, as there is
// no way to report it through their value-type interfaces.
void* allocBlockOrDie(size_t bytes);
void* reallocBlockOrDie(void* block, size_t bytes);
// `elements` as an int, or the end of the process when it is negative or over
// `limit` (the sum of two sizes that overflows, for example).
int checkedSize(int64_t elements, int64_t limit);

// Whether `p` points into the `bytes` bytes at `begin`.
inline bool pointsInto(const void* p, const void* begin, size_t bytes)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(begin);
    return a >= b && a - b < bytes;
}

// The part of a text of `size` units that mid(pos, n) takes, for a pos below
// size: a negative n runs to the end, a negative pos shortens n by as much
// (n may end up 0 or below: nothing) and a part past the end is cut there.
inline void clampMidRange(int size, int& pos, int& n)
{
    if (n < 0)
        n = size - pos;
    if (pos < 0) {
        n += pos;
        pos = 0;
    }
    if (n > size - pos)
        n = size - pos;
}

// The block operations of `Owner` (KxString or KxByteArray), whose public
// `Data` is the header and whose `shared_null` and `shared_empty` are the two
// static blocks. Those hold a reference of their own and are never released
// or written.
template <class Owner, class Unit>
struct SharedBlocks {
    using Data = typename Owner::Data;
    static_assert(sizeof(Data) == 16, "the units follow a 16-byte header");

    // The most units a block may hold.
    static constexpr int64_t kMaxUnits = kMaxBlockCapacity / int64_t(sizeof(Unit));

    static Unit* units(Data* block) { return reinterpret_cast<Unit*>(reinterpret_cast<char*>(block) + sizeof(Data)); }
    static bool isStatic(const Data* block)
    {
        return block == &Owner::shared_null.header || block == &Owner::shared_empty.header;
    }
    static size_t blockBytes(int capacity) { return sizeof(Data) + sizeof(Unit) * (size_t(capacity) + 1); }

    // A unit count as an int; more than a block may hold ends the process.
    static int checked(int64_t units) { return checkedSize(units, kMaxUnits); }

    // The capacity for `n` units: the growth step over the whole block.
    static int grow(int n)
    {
        constexpr int64_t kUnit = int64_t(sizeof(Unit));
        const int64_t capacity = (singleBitGrow(kUnit * n + 20) - 20) / kUnit;
        return int(std::min(capacity, kMaxUnits));
    }

    static Data* sharedNull()
    {
        Owner::shared_null.header.ref.ref();
        return &Owner::shared_null.header;
    }
    static Data* sharedEmpty()
    {
        Owner::shared_empty.header.ref.ref();
        return &Owner::shared_empty.header;
    }

    // An own block of `capacity` units, holding none yet.
    static Data* alloc(int capacity)
    {
        void* memory = allocBlockOrDie(blockBytes(capacity));
        Data* block = new (memory) Data{KxAtomicInt(1), capacity, 0, 0};
        units(block)[0] = 0;
        return block;
    }
    // An own block of at least `capacity` units holding the `len` units of `s`.
    static Data* copy(const Unit* s, int len, int capacity)
    {
        Data* block = alloc(std::max(len, capacity));
        std::memcpy(units(block), s, sizeof(Unit) * size_t(len));
        setSize(block, len);
        return block;
    }
    // The `len` units of `s`, or the shared empty block for none.
    static Data* copy(const Unit* s, int len) { return len <= 0 ? sharedEmpty() : copy(s, len, len); }

    static void release(Data* block)
    {
        if (block->ref.deref() == 0)
            kxFree(block);
    }
    // Replaces `d` by `other`, which may be the same block.
    static void assign(Data*& d, Data* other)
    {
        other->ref.ref();
        release(d);
        d = other;
    }
    // Sets the size of an own block and writes its terminator.
    static void setSize(Data* block, int size)
    {
        block->size = size;
        units(block)[size] = 0;
    }

    // `d` becomes an own block of `capacity` units, keeping as many of its
    // units as fit: in place when it is already its own, else by a copy.
    static void reallocate(Data*& d, int capacity)
    {
        if (d->ref == 1 && !isStatic(d)) {
            d = static_cast<Data*>(reallocBlockOrDie(d, blockBytes(capacity)));
            d->alloc = capacity;
            if (d->size > capacity)
                setSize(d, capacity);
            return;
        }
        Data* block = copy(units(d), std::min(capacity, d->size), capacity);
        release(d);
        d = block;
    }
    // Makes `d` an own block before a change.
    static void detach(Data*& d)
    {
        if (d->ref != 1 || isStatic(d))
            reallocate(d, d->size);
    }
    static bool needsRealloc(const Data* d, int newSize) { return d->ref != 1 || newSize > d->alloc; }

    // Adds the `len` units of `s`, which may lie in `d`'s own block.
    static void append(Data*& d, const Unit* s, int len)
    {
        if (len <= 0)
            return;
        const int newSize = checked(int64_t(d->size) + len);
        if (needsRealloc(d, newSize)) {
            // `s` may be this block's own units: find them again after the move.
            const bool own = pointsInto(s, units(d), sizeof(Unit) * (size_t(d->alloc) + 1));
            const ptrdiff_t offset = s - units(d);
            reallocate(d, grow(newSize));
            if (own)
                s = units(d) + offset;
        }
        std::memmove(units(d) + d->size, s, sizeof(Unit) * size_t(len));
        setSize(d, newSize);
    }
    static void append(Data*& d, Unit c)
    {
        const int newSize = checked(int64_t(d->size) + 1);
        if (needsRealloc(d, newSize))
            reallocate(d, grow(newSize));
        units(d)[d->size] = c;
        setSize(d, newSize);
    }
};

} // namespace toolbelt::detail
