#pragma once
// Toolbelt's tuning constants, in one place.

#include <cstddef>
#include <cstdint>

namespace toolbelt::tuning {

// Memory pool. Chunks of one size class double from the smallest to the
// largest size, so a busy class needs few chunks while a quiet one wastes
// little; the chunk table bounds the pool at 1 GiB of address space.
constexpr size_t kPoolMinChunkBytes = 128 * 1024;
constexpr size_t kPoolMaxChunkBytes = 1024 * 1024;
constexpr int kPoolMaxChunks = 1024;
// Diagnostic texts are cut here, as the debugger output they stand in for was.
constexpr size_t kPoolMaxDiagnosticChars = 4095;

// The buffered file writer's default buffer: large enough that writes reach
// the kernel in big pieces, small enough to lose little if the process dies.
constexpr uint32_t kFileWriterDefaultBufferBytes = 65536;
// XFile::WriteStr converts into a fixed buffer of this many bytes; longer
// texts go through WriteAsUTF8.
constexpr size_t kFileWriteStrBufferBytes = 4095;

} // namespace toolbelt::tuning
