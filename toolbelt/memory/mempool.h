#pragma once
// Toolbelt's small-block allocator, the storage behind KxString and
// KxByteArray. Blocks of up to 256 bytes come from per-size free lists carved
// out of large chunks; larger blocks, and every block while the pool is
// switched off, come from the C heap. Every function accepts blocks of
// either origin. Any thread may allocate and release.

#include "toolbelt_global.h"

#include <cstddef>

TOOLBELT_EXPORT void* mp_alloc(size_t size);
TOOLBELT_EXPORT void mp_free(void* p);
TOOLBELT_EXPORT void* mp_realloc(void* p, size_t size);
// The usable size: the size class for a pool block, the C heap's size
// otherwise, 0 for null.
TOOLBELT_EXPORT int mp_size(const void* p);
// Switches where later requests go. Pool blocks alive at that moment are
// still recognised and released to the pool.
TOOLBELT_EXPORT void mp_enable(bool on);

// Receives the pool's reports of misuse (double release, overwritten guard).
// It runs on the reporting thread, outside the pool's lock, and must not stop
// the process. The default writes to stderr only while a debugger or tracer
// is attached. Passing null restores the default; returns the previous hook.
using MpDiagnosticHook = void (*)(const char* message);
TOOLBELT_EXPORT MpDiagnosticHook mp_setDiagnosticHook(MpDiagnosticHook hook);

// The entry points the string and byte-array code uses.
TOOLBELT_EXPORT void* kxMalloc(size_t size);
TOOLBELT_EXPORT void* kxRealloc(void* p, size_t size);
TOOLBELT_EXPORT void kxFree(void* p);
