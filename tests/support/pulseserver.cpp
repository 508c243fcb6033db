/*
 * Runs pulseaudio as a child process on its own folder and socket, then steers it through the
 * pactl program. The constructor picks the folder, writes the start script, forks, and polls the
 * socket until a connection succeeds; after that it points PULSE_SERVER at the child. The modules
 * of a tone sink come either from script text before the start or from pactl calls afterwards, and
 * both ways share the same argument builders. The destructor goes back in reverse: environment,
 * process, folder.
 */
#include "pulseserver.h"

#include "childprocess.h"
#include "polluntil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testsupport {

namespace {

// A unix socket path must fit sun_path; a deep $TMPDIR gets a folder in /tmp.
constexpr size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;

bool canConnect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of sun_path's size, so the path
    // stays terminated.
    std::strncpy(address.sun_path, path.c_str(), kMaxSocketPath);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A sink that renders its 10 ms blocks again reports a latency of a few
// milliseconds; one still in its first step, up to 2 s.
constexpr long kPacedLatencyUs = 50000;

// A sink named "mic" with the default values gives "sink_name=mic rate=48000 channels=2"; an empty
// map or description adds nothing.
std::string nullSinkArguments(const ToneSink& sink)
{
    std::string arguments = "sink_name=" + sink.name + " rate=" + std::to_string(sink.rateHz) +
                            " channels=" + std::to_string(sink.channels);
    if (!sink.channelMap.empty())
        arguments += " channel_map=" + sink.channelMap;
    if (!sink.description.empty())
        arguments += " sink_properties=device.description=" + sink.description;
    return arguments;
}

std::string toneArguments(const ToneSink& sink)
{
    return "sink=" + sink.name + " frequency=" + std::to_string(sink.toneHz);
}

// The source is the sink's monitor, so the loopback carries what the sine plays; the two dont_move
// flags keep the stream on this pair of devices.
std::string loopbackArguments(const ToneSink& sink)
{
    return "source=" + sink.name + ".monitor sink=" + std::string(PulseServer::kDrainSink) +
           " latency_msec=10 source_dont_move=true sink_dont_move=true";
}

// Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

PulseServer::PulseServer(const std::string& script, const std::string& socketPath)
{
    m_dir = std::make_unique<TempDir>();
    std::string base = m_dir->path();
    // The 16 covers "/native" (7 characters) with room to spare. On Linux kMaxSocketPath is 107,
    // so a base of 91 characters stays and one of 92 moves to /tmp.
    if (base.size() + 16 > kMaxSocketPath) {
        char pattern[] = "/tmp/velvane-pulse-XXXXXX";
        // An early return leaves m_ready false and m_pid at -1: isRunning() reports it and the
        // destructor signals no process.
        if (!::mkdtemp(pattern))
            return;
        base = pattern;
        m_dir.reset();
        m_shortDir = base;  // ours to remove
    }
    const std::string runtime = base + "/runtime";
    const std::string state = base + "/state";
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(state);
    ::chmod(runtime.c_str(), 0700);
    m_socket = socketPath.empty() ? base + "/native" : socketPath;
    m_server = "unix:" + m_socket;
    m_logPath = base + "/pulse.log";

    const std::string scriptPath = base + "/start.pa";
    writeFile(scriptPath, "load-module module-native-protocol-unix auth-anonymous=1 socket=" + m_socket + "\n" +
                              script + "\n");

    // Taken before the fork: if the parent dies early, a child that asks for its parent's pid gets
    // that of another process.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        endWithParent(parent);
        // The server keeps its state (cookie, device database) in our folder.
        ::setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
        ::setenv("PULSE_STATE_PATH", state.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", state.c_str(), 1);
        ::setenv("HOME", state.c_str(), 1);
        ::unsetenv("PULSE_SERVER");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        // With -n the default script is left out, so the modules come from start.pa. A failed exec
        // ends the child with 127, which waitUntilAnswering() sees as a server that gave up.
        const std::string logTarget = "--log-target=file:" + m_logPath;
        ::execlp("pulseaudio", "pulseaudio", "-n", "-F", scriptPath.c_str(), "--daemonize=no", "--system=false",
                 "--exit-idle-time=-1", "--disallow-exit=yes", "--use-pid-file=no", "--high-priority=no",
                 "--realtime=no", "--log-level=notice", logTarget.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    m_pid = pid;
    // PULSE_SERVER changes after a successful start alone; a server that never answered leaves the
    // environment as it was.
    m_ready = waitUntilAnswering(kStartTimeoutMs);
    if (m_ready)
        m_env = std::make_unique<ScopedEnv>("PULSE_SERVER", m_server);
}

PulseServer::~PulseServer()
{
    // Goes first, so that no new client is sent to a server about to end.
    m_env.reset();
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // The poll itself reaps the child. Past the time-out SIGKILL cannot be ignored, so the
        // blocking wait that follows leaves no zombie.
        const bool gone = pollUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, kStopTimeoutMs);
        if (!gone) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    // Removed once the server has ended and writes there no more; the error code keeps a failed
    // removal from throwing out of the destructor.
    if (!m_shortDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_shortDir, ignored);
    }
}

// The order matters: sines need their sinks, and loopbacks need the sinks' monitors and the drain.
// Sinks a and b give null sinks a and b, sines a and b, default a, the drain, then loopbacks a and
// b.
std::string PulseServer::toneSinksScript(const std::vector<ToneSink>& sinks)
{
    std::string script;
    for (const ToneSink& sink : sinks)
        script += "load-module module-null-sink " + nullSinkArguments(sink) + "\n";
    for (const ToneSink& sink : sinks)
        script += "load-module module-sine " + toneArguments(sink) + "\n";
    if (!sinks.empty())
        script += "set-default-sink " + sinks.front().name + "\n";
    // Made for an empty list too, so that loadToneSink() finds its drain later.
    script += "load-module module-null-sink sink_name=" + std::string(kDrainSink) +
              " sink_properties=device.description=Drain\n";
    for (const ToneSink& sink : sinks)
        script += "load-module module-loopback " + loopbackArguments(sink) + "\n";
    return script;
}

PulseServer::LoadedToneSink PulseServer::loadToneSink(const ToneSink& sink) const
{
    LoadedToneSink loaded;
    loaded.sink = loadModule("module-null-sink", nullSinkArguments(sink));
    loaded.tone = loadModule("module-sine", toneArguments(sink));
    loaded.loopback = loadModule("module-loopback", loopbackArguments(sink));
    return loaded;
}

// The loopback and the sine use the sink, so they go before it. The result is that of the sink's
// own unloading.
bool PulseServer::unloadToneSink(const LoadedToneSink& loaded) const
{
    unloadModule(loaded.loopback);
    unloadModule(loaded.tone);
    return unloadModule(loaded.sink);
}

bool PulseServer::waitUntilSinksKeepPace(int timeoutMs) const
{
    // An empty list means no filter, so the drain's latency counts as well.
    return waitUntilSinksKeepPace({}, timeoutMs);
}

bool PulseServer::waitUntilSinksKeepPace(const std::vector<std::string>& names, int timeoutMs) const
{
    return pollUntil(
        [&] {
            std::string sinks;
            // A failed pactl call counts as "not yet" and is tried again until the time-out.
            if (pactl("list sinks", &sinks) != 0)
                return false;
            bool paced = true;
            for (size_t at = sinks.find("Latency: "); at != std::string::npos;
                 at = sinks.find("Latency: ", at + 1)) {
                // The sink this latency belongs to: the last name before it.
                const size_t nameAt = sinks.rfind("\tName: ", at);
                // The 7 is the length of "\tName: ". With nameAt at 100 and the line's end at 112,
                // the name is the 5 characters from 107, as in "drain".
                const std::string name =
                    nameAt == std::string::npos ? std::string() : sinks.substr(nameAt + 7, sinks.find('\n', nameAt) - nameAt - 7);
                if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end())
                    continue;
                // The 9 skips "Latency: ", and strtol stops at the unit: "8000 usec" passes,
                // "1900000 usec" does not.
                paced = paced && std::strtol(sinks.c_str() + at + 9, nullptr, 10) <= kPacedLatencyUs;
            }
            return paced;
        },
        timeoutMs);
}

bool PulseServer::waitUntilAnswering(int timeoutMs)
{
    bool gaveUp = false;
    const bool answering = pollUntil(
        [&] {
            int status = 0;
            // Once reaped, the pid may go to another process, so m_pid is cleared and the
            // destructor cannot signal a stranger. The flag ends the poll at once instead of at
            // the time-out.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;  // it gave up; the log tells why
                gaveUp = true;
            }
            return gaveUp || canConnect(m_socket);
        },
        timeoutMs);
    return answering && !gaveUp;
}

std::string PulseServer::log() const
{
    return readFile(m_logPath);
}

int PulseServer::pactl(const std::string& args, std::string* output) const
{
    // The shell parses args as they stand, so callers quote what needs it. pactl's error text
    // lands in the output too.
    const std::string command = "PULSE_SERVER=" + shellQuote(m_server) + " pactl " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int PulseServer::loadModule(const std::string& name, const std::string& arguments) const
{
    std::string output;
    if (pactl("load-module " + name + " " + arguments, &output) != 0)
        return -1;
    // On success pactl prints the new index: "23\n" gives 23.
    return std::atoi(output.c_str());
}

bool PulseServer::unloadModule(int index) const
{
    return pactl("unload-module " + std::to_string(index)) == 0;
}

} // namespace testsupport
