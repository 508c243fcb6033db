#include "programrun.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// The logout exit code: the program has started itself again.
constexpr int kRestartExitCode = 100;
// How long a restarted program may take to show up as our child.
constexpr auto kRestartAppearTimeout = std::chrono::seconds(5);
// How long a stopped program gets before it is killed.
constexpr auto kStopGrace = std::chrono::seconds(10);

std::atomic<bool> g_stopRequested{false};

void requestStop(int)
{
    g_stopRequested = true;
}

std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

struct ProcessStat {
    std::string name;  // the kernel's short name (15 characters at most)
    pid_t parent = -1;
};

ProcessStat statOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    ProcessStat stat;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return stat;
    stat.name = line.substr(open + 1, close - open - 1);
    char state = 0;
    int ppid = -1;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
        stat.parent = ppid;
    return stat;
}

// Whether `pid` runs `executable`; one that has ended already (a zombie,
// without its executable) by its short name.
bool runs(pid_t pid, const ProcessStat& stat, const std::string& executable)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0)
        return std::string(target, static_cast<size_t>(length)) == executable;
    return stat.name == executable.substr(executable.rfind('/') + 1, 15);
}

} // namespace

ProgramRun::ProgramRun()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

pid_t ProgramRun::adoptedRestart(const std::string& executable)
{
    pid_t found = -1;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const ProcessStat stat = statOf(static_cast<pid_t>(pid));
        if (stat.parent == ::getpid() && runs(static_cast<pid_t>(pid), stat, executable)) {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    ::closedir(proc);
    return found;
}

int ProgramRun::waitFor(pid_t pid, const std::function<void()>& idle, std::chrono::milliseconds period)
{
    bool stopSent = false;
    std::chrono::steady_clock::time_point killAt;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -1;
        if (g_stopRequested && !stopSent) {
            ::kill(pid, SIGTERM);
            stopSent = true;
            killAt = std::chrono::steady_clock::now() + kStopGrace;
        }
        if (stopSent && std::chrono::steady_clock::now() > killAt)
            ::kill(pid, SIGKILL);
        if (!g_stopRequested)
            idle();
        std::this_thread::sleep_for(period);
    }
}

int ProgramRun::run(const std::vector<std::string>& argv, const std::function<void()>& idle,
                    std::chrono::milliseconds period)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        struct sigaction deflt {};
        deflt.sa_handler = SIG_DFL;
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(signal, &deflt, nullptr);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "velvane sandbox: cannot start %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    const std::string executable = realPath(argv.front());
    int exitCode = waitFor(child, idle, period);
    // A logout: the program started itself again, as our adopted child.
    while (exitCode == kRestartExitCode && !g_stopRequested) {
        const auto deadline = std::chrono::steady_clock::now() + kRestartAppearTimeout;
        pid_t restarted = adoptedRestart(executable);
        while (restarted < 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(period);
            restarted = adoptedRestart(executable);
        }
        if (restarted < 0)
            break;
        std::printf("velvane sandbox: the program started again after a logout (pid %d)\n", static_cast<int>(restarted));
        std::fflush(stdout);
        exitCode = waitFor(restarted, idle, period);
    }
    return exitCode;
}
