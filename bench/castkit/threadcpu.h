#pragma once
// The CPU time of a process's threads, from /proc/<pid>/task/*/stat, summed
// by thread name: where a live's time goes (capture, composition, encoder
// and x264's threads, publisher, sound, the GUI thread).

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class ThreadCpu {
public:
    struct Group {
        std::string name;
        int threads = 0;
        double cpuSeconds = 0;
    };

    // The threads of `pid` (0: this process) as they are now; the first
    // thread is called `mainThreadName`.
    static ThreadCpu of(pid_t pid, const std::string& mainThreadName = "main");

    // What the threads of each name used since `earlier`, the most first; a
    // thread that is new since then counts whole. Threads that ended in
    // between are not there: the process's own total holds them.
    std::vector<Group> since(const ThreadCpu& earlier) const;

private:
    struct Thread {
        std::string name;
        double cpuSeconds = 0;
    };
    std::map<pid_t, Thread> m_threads;
};
