#pragma once
// Physical memory of the machine (sysinfo(2)).

#include <cstdint>

namespace kxplat {

// Total physical memory in bytes; 0 when unknown.
uint64_t totalMemoryBytes();

} // namespace kxplat
