#pragma once
// A loaded machine for the "every frame under load" comparison: busy
// processes, started by the bench, that spin for as long as this object
// lives (twice as many as the cores, so that every side competes with them
// for every core). They are killed by their ids and reaped at its end, and
// die with the bench if it dies first.

#include <sys/types.h>

#include <vector>

class CpuLoad {
public:
    // Twice the cores.
    static int defaultProcesses();

    explicit CpuLoad(int processes);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    int processes() const { return int(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};
