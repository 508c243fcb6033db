#pragma once
// The allocator's rule for big blocks, one for the whole process.
//
// glibc gives a block from its mmap threshold up a mapping of its own, which
// goes back to the kernel when the block is freed, but it raises the
// threshold to the size of each such block freed (up to 32 MiB). After the
// first live, the picture-sized buffers of the next ones (the composition's
// canvases, the region picker's frozen screen) come from the arena of the
// thread that asks for them, and a block freed inside an arena stays
// resident. The send thread that makes the canvases is new at every live and
// gets an arena of its own, so lives left arenas holding about 10 MiB each,
// 60 MiB over a dozen. A fixed threshold turns the raising off, and every
// such buffer, wherever it is made, leaves with its live.
//
// No malloc_trim after a live: with the big blocks outside the arenas, what
// a live leaves in them is some 5 MiB of small free blocks that the next
// live takes again. A trim lowers the resting memory by that much each time
// but not its drift, about 3 to 5 MiB over a dozen lives (bench/velvaneapp),
// for a walk of every arena under its lock.

#include <cstddef>

// Fixes the threshold at velvaneapp::tuning::kMmapThresholdBytes. The
// threshold in force, or 0 when glibc refused and its own rule stays.
std::size_t fixMmapThreshold();
