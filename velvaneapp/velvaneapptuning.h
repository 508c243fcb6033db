#pragma once
// Tuning of the program's start.

#include <cstddef>

namespace velvaneapp::tuning {

// Blocks of this size and more get a mapping of their own, unmapped when
// they are freed: glibc's own starting threshold. Every picture-sized buffer
// is far above it (a 720p frame is 3.5 MiB), the many small blocks of the
// chat and the sessions far below, and those stay in the arenas, where they
// are quick to reuse.
constexpr std::size_t kMmapThresholdBytes = 128 * 1024;

} // namespace velvaneapp::tuning
