#pragma once
// A private X server for tests that need a real display: Xvfb on a free
// display number (it picks one and reports it through -displayfd), no TCP.

#include <string>

#include <sys/types.h>

namespace testsupport {

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given geometry, e.g. "1920x1080x24".
    explicit XvfbServer(const std::string& screen = "1920x1080x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return m_pid > 0 && !m_display.empty(); }
    // ":<number>", for DISPLAY.
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace testsupport
