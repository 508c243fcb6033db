/*
 * Loads the machine with forked children that count without end. The constructor keeps the pid of
 * each fork that succeeded, and the destructor kills and then reaps exactly those.
 */
#include "cpuload.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

int CpuLoad::defaultProcesses()
{
    // hardware_concurrency() may return 0 when the count is unknown; that is taken as one core,
    // giving two processes.
    return 2 * int(std::max(1u, std::thread::hardware_concurrency()));
}

CpuLoad::CpuLoad(int processes)
{
    const pid_t bench = getpid();
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Only system calls from here on: the parent has threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The bench may have died between the fork and the prctl, in which case the death
            // signal would not come. A changed parent shows this.
            if (getppid() != bench)
                _exit(0);
            volatile unsigned long spin = 0;
            for (;;)
                ++spin;
        }
        if (pid > 0)
            m_pids.push_back(pid);
    }
}

CpuLoad::~CpuLoad()
{
    for (const pid_t pid : m_pids)
        kill(pid, SIGKILL);
    for (const pid_t pid : m_pids)
        waitpid(pid, nullptr, 0);
}
