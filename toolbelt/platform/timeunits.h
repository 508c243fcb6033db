#pragma once
// The clock's unit conversions, for every library that counts in
// nanoseconds and speaks in milliseconds.

#include <cstdint>

namespace kxplat {

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kNsPerSecond = 1000000000;
constexpr uint64_t kMsPerSecond = 1000;

} // namespace kxplat
