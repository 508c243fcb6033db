/*
 * Turns the kernel's per-thread tick counts into seconds per thread name. of() walks the process's
 * task folder, parses each stat line and files name and seconds under the thread id; since()
 * matches two such snapshots by id and sums the differences by name. The caller takes and keeps
 * the earlier snapshot.
 */
#include "threadcpu.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Field 14 and 15 of the stat line (user and system ticks) come 11 and 12
// fields after the name, which is in parentheses and may hold spaces.
bool readThread(const std::string& statPath, std::string& name, double& cpuSeconds)
{
    std::ifstream stat(statPath);
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The name may hold brackets too, so it runs from the first opening one to the last closing
    // one.
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    double ticks = 0;
    // Index 0 is the state letter, so 11 and 12 are the two tick counts: 200 and 50 ticks at 100 a
    // second make 2.5 s.
    for (int index = 0; index <= 12 && fields >> field; ++index) {
        if (index >= 11)
            ticks += std::atof(field.c_str());
    }
    cpuSeconds = ticks / double(sysconf(_SC_CLK_TCK));
    return true;
}

} // namespace

ThreadCpu ThreadCpu::of(pid_t pid, const std::string& mainThreadName)
{
    ThreadCpu snapshot;
    const pid_t process = pid ? pid : getpid();
    const std::string folder = "/proc/" + std::to_string(process) + "/task";
    std::unique_ptr<DIR, DirCloser> tasks(opendir(folder.c_str()));
    if (!tasks)
        return snapshot;
    while (const dirent* entry = readdir(tasks.get())) {
        // The entries . and .. become 0 here and are skipped, as is a thread that ends before its
        // stat is read.
        const pid_t tid = pid_t(std::atoi(entry->d_name));
        Thread thread;
        if (tid <= 0 || !readThread(folder + "/" + entry->d_name + "/stat", thread.name, thread.cpuSeconds))
            continue;
        if (tid == process)
            thread.name = mainThreadName;
        snapshot.m_threads[tid] = thread;
    }
    return snapshot;
}

std::vector<ThreadCpu::Group> ThreadCpu::since(const ThreadCpu& earlier) const
{
    std::map<std::string, Group> byName;
    for (const auto& [tid, thread] : m_threads) {
        const auto before = earlier.m_threads.find(tid);
        // The kernel may give an ended thread's id to a new one; under another name it counts from
        // zero.
        const bool same = before != earlier.m_threads.end() && before->second.name == thread.name;
        Group& group = byName[thread.name];
        group.name = thread.name;
        ++group.threads;
        group.cpuSeconds += thread.cpuSeconds - (same ? before->second.cpuSeconds : 0);
    }
    std::vector<Group> groups;
    for (auto& entry : byName)
        groups.push_back(entry.second);
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.cpuSeconds > b.cpuSeconds; });
    return groups;
}
