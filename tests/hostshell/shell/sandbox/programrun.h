#pragma once
// The program under the sandbox, and everything it leaves running: a
// program that logs out starts itself again and ends, and the run goes on
// with the new process. A keeper process, forked while the sandbox still
// has one thread, starts the program with the terminal's standard input and
// output; as the child subreaper of all it starts it adopts every process
// the program leaves behind, and it ends only when the last has ended. A
// stop request (Ctrl-C, SIGTERM, or the end of the sandbox itself, even by
// SIGKILL) ends them with SIGTERM, once each, which the program takes as its
// own quit, and after a grace period SIGKILL. The program runs with Ctrl-C
// and the terminal's hangup ignored: they are the sandbox's.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

class ProgramRun {
public:
    // Forks the keeper for `argv` and turns SIGINT, SIGTERM and SIGHUP into
    // stop requests. Call it before the sandbox starts a thread.
    explicit ProgramRun(std::vector<std::string> argv);
    // A keeper that never started the program is let go.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts the program and waits until it and every process it left behind
    // have ended, calling `idle` about every `period` meanwhile. The exit code
    // of the process that ended last; 128 + the signal for one a signal
    // ended; -1 when the program could not be started.
    int run(const std::function<void()>& idle, std::chrono::milliseconds period);

private:
    pid_t m_keeper = -1;
    int m_startFd = -1;  // a byte on it starts the program; closing it ends the keeper
};
