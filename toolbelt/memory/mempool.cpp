/*
 * Forwards each call to the one MemoryPool instance and keeps no state, so a block from either
 * family of functions may be resized or released through the other.
 */
#include "mempool.h"

#include "memorypool.h"

void* mp_alloc(size_t size)
{
    return MemoryPool::instance().allocate(size);
}

void mp_free(void* p)
{
    MemoryPool::instance().release(p);
}

void* mp_realloc(void* p, size_t size)
{
    return MemoryPool::instance().resize(p, size);
}

int mp_size(const void* p)
{
    return MemoryPool::instance().usableSize(p);
}

void mp_enable(bool on)
{
    MemoryPool::instance().setEnabled(on);
}

// Static in the pool, so installing a hook does not create the instance.
MpDiagnosticHook mp_setDiagnosticHook(MpDiagnosticHook hook)
{
    return MemoryPool::setDiagnosticHook(hook);
}

void* kxMalloc(size_t size)
{
    return MemoryPool::instance().allocate(size);
}

void* kxRealloc(void* p, size_t size)
{
    return MemoryPool::instance().resize(p, size);
}

void kxFree(void* p)
{
    MemoryPool::instance().release(p);
}
