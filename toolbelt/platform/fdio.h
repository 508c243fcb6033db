#pragma once
// Whole writes to file descriptors.

#include <cstddef>

namespace kxplat {

// Writes all `size` bytes, again after a signal or a short write. False when
// the descriptor refuses more (errno says why). Async-signal-safe: the crash
// handler writes its dump with it.
bool writeAll(int fd, const void* data, size_t size);

} // namespace kxplat
