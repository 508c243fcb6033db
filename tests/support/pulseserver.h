#pragma once
// A private PulseAudio server for tests: its own runtime folder and native
// socket below $TMPDIR, anonymous access, no default script (the test gives
// the modules it needs), never idle-exiting. While it lives, PULSE_SERVER
// points at it, so libpulse clients in the process and child processes
// (pactl, ffmpeg) talk to it alone. Works as root: the server runs in user
// mode with its own folders.

#include "tempdir.h"

#include <memory>
#include <string>

#include <sys/types.h>

namespace testsupport {

class PulseServer {
public:
    // script: lines of PulseAudio's command language run at start-up, e.g.
    // "load-module module-null-sink sink_name=speakers rate=48000".
    explicit PulseServer(const std::string& script = {});
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The server answers on its socket.
    bool isRunning() const { return m_ready; }
    pid_t pid() const { return m_pid; }
    // "unix:<socket>", the value of PULSE_SERVER.
    const std::string& serverString() const { return m_server; }
    // The server's own log, for failure messages.
    std::string log() const;

    // Runs `pactl <args>` against this server; answers its exit code and puts
    // its standard output in output.
    int pactl(const std::string& args, std::string* output = nullptr) const;
    // `pactl load-module`; the module's index, or -1.
    int loadModule(const std::string& name, const std::string& arguments = {}) const;
    bool unloadModule(int index) const;

private:
    bool waitUntilAnswering(int timeoutMs);

    std::unique_ptr<TempDir> m_dir;
    std::string m_socket;
    std::string m_server;
    std::string m_logPath;
    pid_t m_pid = -1;
    bool m_ready = false;
    std::unique_ptr<ScopedEnv> m_env;
};

} // namespace testsupport
