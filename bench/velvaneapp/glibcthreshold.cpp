// The allocator setting of the program left out: the benchmark's program
// keeps glibc's own, dynamic mmap threshold, as a program that did not set
// it would.
#include "processallocator.h"

std::size_t fixMmapThreshold()
{
    return 0;
}
