#pragma once
// Helpers shared by the storage blocks of KxString and KxByteArray (internal
// to Toolbelt).

#include <cstddef>
#include <cstdint>

namespace toolbelt::detail {

// The largest capacity a block may have: sizes are 32-bit signed and the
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
// A size of that many elements, or the end of the process when it is over
// kMaxBlockCapacity (the sum of two sizes that overflows, for example).
int checkedSize(int64_t elements);

// Whether `p` points into the `bytes` bytes at `begin`.
inline bool pointsInto(const void* p, const void* begin, size_t bytes)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(begin);
    return a >= b && a - b < bytes;
}

} // namespace toolbelt::detail
