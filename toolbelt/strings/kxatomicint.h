#pragma once
// A 32-bit counter whose increment and decrement are atomic; reads, the
// comparison and assignment are plain operations.
//
// Trivially copyable, so storage blocks that hold one can be moved with
// realloc, and constant-initialisable, so static blocks need no start-up code.

#include "toolbelt_global.h"

class TOOLBELT_EXPORT KxAtomicInt {
public:
    constexpr KxAtomicInt() noexcept : m_value(0) {}
    constexpr KxAtomicInt(int value) noexcept : m_value(value) {}

    // True when the new value is not 0.
    bool ref() noexcept { return __atomic_add_fetch(&m_value, 1, __ATOMIC_RELAXED) != 0; }
    // Returns the new value. Acquire-release, so the holder that drops the
    // last reference sees every write made through the others.
    int deref() noexcept { return __atomic_sub_fetch(&m_value, 1, __ATOMIC_ACQ_REL); }

    // An acquire load: a holder that finds itself the only one may then write.
    operator int() const noexcept { return __atomic_load_n(&m_value, __ATOMIC_ACQUIRE); }
    bool operator!=(int value) const noexcept { return int(*this) != value; }

private:
    int m_value;
};
