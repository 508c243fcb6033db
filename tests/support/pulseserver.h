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
#include <utility>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// A sound card that plays a tone: a null sink with module-sine into it, kept
// at a sound card's 10 ms pace by a low-latency loopback into the drain sink
// (alone, a null sink renders in steps of 2 s).
struct ToneSink {
    ToneSink(std::string sinkName, std::string sinkDescription = {}, int sinkRateHz = 48000, int sinkChannels = 2,
             std::string sinkChannelMap = {}, int sinkToneHz = 440)
        : name(std::move(sinkName)), description(std::move(sinkDescription)), rateHz(sinkRateHz),
          channels(sinkChannels), channelMap(std::move(sinkChannelMap)), toneHz(sinkToneHz)
    {
    }

    std::string name;
    std::string description;  // device.description; none when empty
    int rateHz;
    int channels;
    std::string channelMap;   // PulseAudio's channel_map; empty for the default
    int toneHz;                // module-sine plays at half scale
};

class PulseServer {
public:
    // The sink every tone sink loops into.
    static constexpr const char* kDrainSink = "drain";
    // The start-up script of these sinks and of the drain, made after them;
    // the first sink becomes the default.
    static std::string toneSinksScript(const std::vector<ToneSink>& sinks);

    // script: lines of PulseAudio's command language run at start-up, e.g.
    // "load-module module-null-sink sink_name=speakers rate=48000".
    // socketPath: where the server answers, for a test that points its
    // clients there before the server starts; one of its own when empty.
    explicit PulseServer(const std::string& script = {}, const std::string& socketPath = {});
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

    // A tone sink added while the server runs (the drain must exist), and
    // taken away again: the sink goes with its tone and its loopback.
    struct LoadedToneSink {
        int sink = -1;
        int tone = -1;
        int loopback = -1;
        bool ok() const { return sink >= 0 && tone >= 0 && loopback >= 0; }
    };
    LoadedToneSink loadToneSink(const ToneSink& sink) const;
    bool unloadToneSink(const LoadedToneSink& loaded) const;

    // True once every sink renders at its clients' pace: a null sink first
    // finishes the 2 s step it began before its loopback came. False after
    // timeoutMs.
    bool waitUntilSinksKeepPace(int timeoutMs = 10000) const;
    // The same for the named sinks alone (others may render as they like).
    bool waitUntilSinksKeepPace(const std::vector<std::string>& names, int timeoutMs = 10000) const;

private:
    bool waitUntilAnswering(int timeoutMs);

    std::unique_ptr<TempDir> m_dir;
    // The folder in /tmp made where $TMPDIR is too deep for a socket path.
    std::string m_shortDir;
    std::string m_socket;
    std::string m_server;
    std::string m_logPath;
    pid_t m_pid = -1;
    bool m_ready = false;
    std::unique_ptr<ScopedEnv> m_env;
};

} // namespace testsupport
