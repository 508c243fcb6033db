/*
 * Reads one kB figure of /proc/self/status per call and turns it into MiB; a write to clear_refs
 * restarts the peak.
 */
#include "processmemory.h"

#include <fstream>
#include <string>

namespace testsupport {

namespace {

// A "<field>:   <n> kB" line of /proc/self/status, in MiB.
double statusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    const std::string head = field + ":";
    std::string line;
    while (std::getline(status, line)) {
        // The colon in head keeps a field from matching a longer name that begins with it.
        if (line.rfind(head, 0) == 0)
            return std::stod(line.substr(head.size())) / 1024.0;
    }
    return -1.0;
}

} // namespace

double residentMiB() { return statusMiB("VmRSS"); }

double peakResidentMiB() { return statusMiB("VmHWM"); }

void restartPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace testsupport
