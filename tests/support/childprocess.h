#pragma once
// A program started by a test: its standard output and error go to files,
// it can be waited for with a time-out and is killed if still running when
// the object goes, or when the thread that started it ends (a test killed
// by its time-out included).

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// For a child between fork and exec: SIGKILL reaches it when the thread of
// `parent` that forked it ends, so that nothing a test or the sandbox starts
// outlives it. A parent already gone ends the child at once.
void endWithParent(pid_t parent);

class ChildProcess {
public:
    // Starts `argv[0]` with `argv` and the test's environment, where
    // `extraEnv` ("NAME=value" each) adds or replaces variables. Output goes
    // to files in `outputDir`.
    ChildProcess(const std::vector<std::string>& argv, const std::string& outputDir,
                 const std::vector<std::string>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Waits for the end; false on time-out. The raw wait status is in status().
    bool wait(std::chrono::milliseconds timeout);
    void kill();

    bool running();
    int status() const { return m_status; }
    bool exited() const;
    int exitCode() const;
    bool signaled() const;
    int termSignal() const;

    std::string standardOutput() const;
    std::string standardError() const;

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_reaped = false;
    std::string m_stdoutPath;
    std::string m_stderrPath;
};

} // namespace testsupport
