#pragma once
// Processor load from the "cpu" line of procfs stat: time counters that the
// caller samples twice and compares.

#include <cstdint>
#include <string>
#include <string_view>

namespace kxplat {

struct CpuTimes {
    uint64_t busyTicks = 0;
    uint64_t totalTicks = 0;
};

// Reads the counters of all processors together. False when the file cannot
// be read or has no "cpu" line.
bool readCpuTimes(CpuTimes* times, const std::string& statPath = "/proc/stat");
bool parseCpuTimes(std::string_view statText, CpuTimes* times);

// The load between two samples in percent (0 to 100, rounded); -1 when no
// time passed between them or the counters went backwards.
int cpuLoadPercent(const CpuTimes& before, const CpuTimes& after);

} // namespace kxplat
