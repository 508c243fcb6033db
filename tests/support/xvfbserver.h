#pragma once
// A private X server for tests that need a real display: Xvfb on a free
// display number (it picks one and reports it through -displayfd), no TCP.

#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given geometry, e.g. "1920x1080x24".
    // extraArgs come after the defaults and so override them, e.g.
    // {"-extension", "MIT-SHM"} for a server without shared memory.
    explicit XvfbServer(const std::string& screen = "1920x1080x24", const std::vector<std::string>& extraArgs = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return m_pid > 0 && !m_display.empty(); }
    // ":<number>", for DISPLAY.
    const std::string& display() const { return m_display; }
    // The server's process, e.g. to read its CPU time.
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace testsupport
