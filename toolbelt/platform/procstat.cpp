#include "procstat.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace kxplat {

namespace {

// Fields of the "cpu" line, in order: user nice system idle iowait irq
// softirq steal guest guest_nice. Guest time is already counted in user and
// nice, so only the first eight add up to the total.
constexpr int kCountedFields = 8;
constexpr int kIdleField = 3;
constexpr int kIoWaitField = 4;

} // namespace

bool parseCpuTimes(std::string_view statText, CpuTimes* times)
{
    // The aggregate line is "cpu" followed by blanks; "cpu0" and up are single processors.
    size_t start = 0;
    while (start < statText.size()) {
        size_t end = statText.find('\n', start);
        if (end == std::string_view::npos)
            end = statText.size();
        const std::string line(statText.substr(start, end - start));
        start = end + 1;
        if (line.compare(0, 4, "cpu ") != 0)
            continue;

        uint64_t fields[kCountedFields] = {};
        const char* p = line.c_str() + 3;
        int parsed = 0;
        for (; parsed < kCountedFields; ++parsed) {
            char* next = nullptr;
            const unsigned long long value = std::strtoull(p, &next, 10);
            if (next == p)
                break;
            fields[parsed] = value;
            p = next;
        }
        // Kernels since 2.6 give at least user to softirq.
        if (parsed <= kIoWaitField)
            return false;
        CpuTimes sample;
        for (int i = 0; i < parsed; ++i)
            sample.totalTicks += fields[i];
        sample.busyTicks = sample.totalTicks - fields[kIdleField] - fields[kIoWaitField];
        *times = sample;
        return true;
    }
    return false;
}

bool readCpuTimes(CpuTimes* times, const std::string& statPath)
{
    std::ifstream file(statPath);
    std::string firstLines;
    // The aggregate line comes first; a few lines are plenty.
    for (std::string line; firstLines.size() < 4096 && std::getline(file, line);) {
        firstLines += line;
        firstLines += '\n';
        if (line.compare(0, 4, "cpu ") == 0)
            break;
    }
    return parseCpuTimes(firstLines, times);
}

int cpuLoadPercent(const CpuTimes& before, const CpuTimes& after)
{
    if (after.totalTicks <= before.totalTicks)
        return -1;
    const uint64_t total = after.totalTicks - before.totalTicks;
    // The idle and iowait counters can step back a little on tickless
    // kernels, which moves busy time by as much: clamp rather than fail.
    if (after.busyTicks <= before.busyTicks)
        return 0;
    const uint64_t busy = std::min(after.busyTicks - before.busyTicks, total);
    return static_cast<int>((busy * 100 + total / 2) / total);
}

} // namespace kxplat
