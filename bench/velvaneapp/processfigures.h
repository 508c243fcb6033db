#pragma once
// What /proc tells of another running program: its resident memory, the CPU
// time and page faults it has used, and the names of its threads.

#include <sys/types.h>

#include <string>
#include <vector>

namespace velvaneappbench {

struct ResidentMemory {
    bool read = false;
    double residentMiB = 0;   // VmRSS
    double anonymousMiB = 0;  // RssAnon: the heap, the arenas and the mappings of big blocks
};
ResidentMemory residentMemory(pid_t pid);

struct ProcessCounters {
    bool read = false;
    double cpuSeconds = 0;  // user and system
    double minorFaults = 0;
};
ProcessCounters processCounters(pid_t pid);

// One entry per thread, its name as the kernel keeps it.
std::vector<std::string> threadNames(pid_t pid);

} // namespace velvaneappbench
