#pragma once
// A reference program run beside our live: its standard input is a pipe the
// bench writes commands to, its output goes to a file, its memory can be
// read while it runs and its CPU time once it has ended. A program still
// running when the object goes is killed and reaped.

#include <sys/types.h>

#include <string>
#include <vector>

class PeerProcess {
public:
    // Starts argv[0] (looked up on PATH) with the bench's environment, where
    // `extraEnv` ("NAME=value" each) adds or replaces variables.
    PeerProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                const std::string& outputFile);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Writes to its standard input.
    void tell(const std::string& text);
    // Waits up to `limitMs` for its end; false when it had to be killed.
    bool finish(int limitMs);
    // User and system time, once it has ended.
    double cpuSeconds() const { return m_cpuSeconds; }
    // Its last output lines, for a failure's report.
    std::string outputTail() const;

private:
    bool reaped(int options);

    pid_t m_pid = -1;
    int m_input = -1;
    bool m_ended = false;
    double m_cpuSeconds = 0;
    std::string m_outputFile;
};
