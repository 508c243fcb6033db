#pragma once
// A window manager on a test's X display, for tests that need EWMH
// (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW, minimising, workspaces): openbox,
// started on the display and waited for until it announces itself
// (_NET_SUPPORTING_WM_CHECK) and takes a window mapped after that into a
// frame; killed when the object goes.

#include "childprocess.h"
#include "tempdir.h"

#include <functional>
#include <memory>
#include <string>

struct _XDisplay;

namespace testsupport {

class OpenboxWindowManager {
public:
    explicit OpenboxWindowManager(const std::string& display);
    ~OpenboxWindowManager();
    OpenboxWindowManager(const OpenboxWindowManager&) = delete;
    OpenboxWindowManager& operator=(const OpenboxWindowManager&) = delete;

    bool isRunning() const { return m_running; }
    // The manager has taken the window into a frame of its own.
    bool manages(unsigned long window) const;
    // True once the manager has handled every event that reached it before
    // this call (input included): it answers a frame-extents request of a
    // fresh window in the order of its events. False when it did not answer
    // within timeoutMs. `between` runs between two looks (pollUntil).
    bool hasCaughtUp(int timeoutMs, const std::function<void()>& between = {}) const;
    // What openbox wrote, for failure messages.
    std::string log() const;

private:
    TempDir m_work;
    std::string m_display;
    std::unique_ptr<ChildProcess> m_process;
    // The connection of the probe windows, open until the manager is gone:
    // a closed client's window ids go to the next client, and a request the
    // manager was late to make for a probe would then reach a test's window.
    _XDisplay* m_probeConnection = nullptr;
    bool m_running = false;
};

} // namespace testsupport
