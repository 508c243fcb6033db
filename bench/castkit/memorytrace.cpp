/*
 * Reads a process's resident memory from /proc and keeps the start, baseline, last and highest
 * readings of a run.
 */
#include "memorytrace.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

double MemoryTrace::residentMiB(pid_t pid)
{
    std::ifstream statm("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    // statm counts in pages: 25600 pages of 4096 bytes give 100 MiB.
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void MemoryTrace::sample(double mib, double elapsedSeconds)
{
    // A process that is gone reads as 0, which must not replace the last real reading.
    if (mib <= 0)
        return;
    // Overwritten until the limit, so the baseline is the last sample taken at 20 s or before.
    if (elapsedSeconds <= kBaselineSeconds)
        m_atBaseline = mib;
    m_atEnd = mib;
    m_highest = std::max(m_highest, mib);
}
