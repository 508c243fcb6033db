/*
 * Turns the text the kernel shows under /proc/<pid> into figures for one process. Each call opens
 * its files afresh and no state is shared, so the functions can be called in any order. When a
 * process can't be read, the two figure readers leave read false, which callers must check before
 * using the numbers. The counters are totals since the process began, so a cost over time is the
 * difference of two readings.
 */
#include "processfigures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velvaneappbench {

namespace {

std::string procPath(pid_t pid, const std::string& name)
{
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// A "Name:   1234 kB" line of /proc/<pid>/status, in MiB.
bool statusField(const std::string& line, const std::string& name, double& mib)
{
    // The colon is compared too, so a longer field name that begins the same doesn't match.
    if (line.compare(0, name.size() + 1, name + ":") != 0)
        return false;
    std::istringstream value(line.substr(name.size() + 1));
    double kib = 0;
    if (!(value >> kib))
        return false;
    mib = kib / 1024.0;
    return true;
}

} // namespace

ResidentMemory residentMemory(pid_t pid)
{
    ResidentMemory memory;
    std::ifstream status(procPath(pid, "status"));
    bool resident = false;
    bool anonymous = false;
    for (std::string line; std::getline(status, line);) {
        // The found flag survives the later lines, which don't match.
        resident = statusField(line, "VmRSS", memory.residentMiB) || resident;
        anonymous = statusField(line, "RssAnon", memory.anonymousMiB) || anonymous;
    }
    memory.read = resident && anonymous;
    return memory;
}

ProcessCounters processCounters(pid_t pid)
{
    ProcessCounters counters;
    std::ifstream file(procPath(pid, "stat"));
    std::string stat;
    std::getline(file, stat);
    // The name in parentheses may hold spaces: the fields follow its last ')'.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return counters;
    std::istringstream fields(stat.substr(nameEnd + 1));
    // From field 3 (state) on: minflt is field 10, utime 14, stime 15.
    std::vector<std::string> values;
    // values[0] is field 3, so field n sits at index n - 3: 10 at 7, 14 at 11, 15 at 12. Hence 13
    // values are enough.
    for (std::string value; values.size() < 13 && fields >> value;)
        values.push_back(value);
    if (values.size() < 13)
        return counters;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    counters.minorFaults = std::stod(values[7]);
    counters.cpuSeconds = (std::stod(values[11]) + std::stod(values[12])) / ticks;
    counters.read = true;
    return counters;
}

std::vector<std::string> threadNames(pid_t pid)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty loop instead of an exception.
    for (const auto& task : std::filesystem::directory_iterator(procPath(pid, "task"), error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

} // namespace velvaneappbench
