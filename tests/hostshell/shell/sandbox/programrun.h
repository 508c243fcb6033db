#pragma once
// The program under the sandbox: started with the terminal's standard
// input and output, and followed across a logout, when it starts itself
// again (the new process is adopted by this one, a child subreaper, and
// waited for in turn). A stop request (Ctrl-C, SIGTERM) ends the program
// that runs, with SIGTERM and after a grace period SIGKILL.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

class ProgramRun {
public:
    // Makes this process the subreaper of everything it starts, and turns
    // SIGINT, SIGTERM and SIGHUP into stop requests.
    ProgramRun();

    // Runs `argv` until it and every restart of it have ended, calling
    // `idle` about every `period` meanwhile. The last exit code; 128 + the
    // signal for a program a signal ended; -1 when it could not be started.
    int run(const std::vector<std::string>& argv, const std::function<void()>& idle,
            std::chrono::milliseconds period);

private:
    // The adopted child running `executable`, or -1.
    static pid_t adoptedRestart(const std::string& executable);
    int waitFor(pid_t pid, const std::function<void()>& idle, std::chrono::milliseconds period);
};
