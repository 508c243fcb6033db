/*
 * Allocates the strings' blocks and checks their sizes; a failure logs a line and aborts, so
 * callers need no error path.
 */
#include "blockstorage.h"

#include "logger.h"
#include "mempool.h"

#include <cstdlib>

namespace toolbelt::detail {

namespace {

[[noreturn]] void outOfMemory(size_t bytes)
{
    logError("KxString/KxByteArray out of memory, bytes = %zu", bytes);
    std::abort();
}

} // namespace

void* allocBlockOrDie(size_t bytes)
{
    void* block = kxMalloc(bytes);
    if (!block)
        outOfMemory(bytes);
    return block;
}

void* reallocBlockOrDie(void* block, size_t bytes)
{
    void* moved = kxRealloc(block, bytes);
    if (!moved)
        outOfMemory(bytes);
    return moved;
}

int checkedSize(int64_t elements, int64_t limit)
{
    // The 64-bit argument still holds a sum beyond the int range, so it is caught before the
    // narrowing cast.
    if (elements < 0 || elements > limit)
        outOfMemory(size_t(elements));
    return int(elements);
}

} // namespace toolbelt::detail
