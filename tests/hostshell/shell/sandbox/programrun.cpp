#include "programrun.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

namespace {

// How long stopped processes get before they are killed.
constexpr unsigned kStopGraceSeconds = 10;

std::atomic<bool> g_stopRequested{false};

void requestStop(int)
{
    g_stopRequested = true;
}

void say(const std::string& text)
{
    std::printf("velvane sandbox: %s\n", text.c_str());
    std::fflush(stdout);
}

int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

struct ProcessStat {
    std::string name;  // the kernel's short name (15 characters at most)
    pid_t parent = -1;
    bool ended = false; // a zombie, not reaped yet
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
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2) {
        stat.parent = ppid;
        stat.ended = state == 'Z';
    }
    return stat;
}

// Whether `pid` runs `executable`. One that has ended already has no
// executable left to read: its short name must do.
bool runs(pid_t pid, const std::string& executable)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0)
        return std::string(target, static_cast<size_t>(length)) == executable;
    const ProcessStat stat = statOf(pid);
    constexpr size_t kShortNameLength = 15;
    const std::string base = executable.substr(executable.rfind('/') + 1);
    return stat.ended && stat.name == base.substr(0, kShortNameLength);
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && statOf(static_cast<pid_t>(pid)).parent == parent)
            children.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return children;
}

// SIGTERM once to each child not asked yet (a program asked twice ends at
// once, without its own quit); SIGKILL to all when `killing`.
void stopChildren(bool killing, std::set<pid_t>& asked)
{
    for (pid_t child : childrenOf(::getpid())) {
        if (killing)
            ::kill(child, SIGKILL);
        else if (asked.insert(child).second)
            ::kill(child, SIGTERM);
    }
}

// Whether one of the followed processes has ended and waits to be reaped.
bool followedHasEnded(const std::set<pid_t>& followed)
{
    for (pid_t pid : followed) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
    }
    return false;
}

// The keeper: starts the program once the sandbox says so, adopts what the
// program leaves running and ends with the last of them. Single-threaded,
// as the sandbox was when it forked.
[[noreturn]] void keep(int startFd, const std::vector<std::string>& argv, pid_t sandbox)
{
    // The end of the sandbox, even by SIGKILL, is a stop request.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t taken;
    sigset_t before;
    sigemptyset(&taken);
    for (int signal : {SIGTERM, SIGCHLD, SIGALRM})
        sigaddset(&taken, signal);
    ::sigprocmask(SIG_BLOCK, &taken, &before);
    // Ctrl-C and a closed terminal reach the terminal's whole group: the
    // sandbox decides, and the program hears one SIGTERM from here. They stay
    // ignored in the program too, which keeps them so: a second signal would
    // end it at once, without its own quit.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    if (::getppid() != sandbox)
        ::_exit(1);

    char start = 0;
    ssize_t got;
    do {
        got = ::read(startFd, &start, 1);
    } while (got < 0 && errno == EINTR);
    ::close(startFd);
    if (got != 1)
        ::_exit(0);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t program = ::fork();
    if (program < 0) {
        say(std::string("cannot start the program: ") + std::strerror(errno));
        ::_exit(1);
    }
    if (program == 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::execv(args[0], args.data());
        std::fprintf(stderr, "velvane sandbox: cannot start %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }

    const std::string executable = realPath(argv.front());
    std::set<pid_t> followed{program}; // the program's processes not reaped yet
    std::set<pid_t> known{program};    // every process looked at
    std::set<pid_t> asked;             // every process sent SIGTERM
    int lastStatus = 0;
    bool stopping = false;
    bool killing = false;
    for (;;) {
        siginfo_t info;
        const int signal = ::sigwaitinfo(&taken, &info);
        if (signal == SIGTERM && !stopping) {
            stopping = true;
            ::alarm(kStopGraceSeconds);
        } else if (signal == SIGALRM) {
            killing = true;
        }
        // Also those adopted since the last signal.
        if (stopping)
            stopChildren(killing, asked);

        // A logout: the program started itself again before it ended, and
        // the new process is ours now. Looked at before anything is reaped,
        // so that one which has ended already is still there to be seen.
        if (!stopping && followedHasEnded(followed)) {
            for (pid_t child : childrenOf(::getpid())) {
                if (!known.insert(child).second)
                    continue;
                followed.insert(child);
                if (runs(child, executable))
                    say("the program started again after a logout (process " + std::to_string(child) + ")");
                else
                    say("waiting for process " + std::to_string(child) + " (" + statOf(child).name +
                        "), which the program left running");
            }
        }

        int status = 0;
        pid_t ended;
        while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
            lastStatus = status;
            followed.erase(ended);
        }
        if (ended < 0 && errno == ECHILD)
            ::_exit(exitCodeOf(lastStatus));
    }
}

} // namespace

ProgramRun::ProgramRun(std::vector<std::string> argv)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t sandbox = ::getpid();
    std::fflush(stdout);
    m_keeper = ::fork();
    if (m_keeper == 0) {
        ::close(fds[1]);
        keep(fds[0], argv, sandbox);
    }
    ::close(fds[0]);
    if (m_keeper < 0) {
        ::close(fds[1]);
        return;
    }
    m_startFd = fds[1];
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

ProgramRun::~ProgramRun()
{
    if (m_startFd >= 0)
        ::close(m_startFd);
    if (m_keeper > 0)
        ::waitpid(m_keeper, nullptr, 0);
}

int ProgramRun::run(const std::function<void()>& idle, std::chrono::milliseconds period)
{
    if (m_keeper <= 0 || m_startFd < 0 || g_stopRequested)
        return -1;
    const char start = 1;
    const bool started = ::write(m_startFd, &start, 1) == 1;
    ::close(m_startFd);
    m_startFd = -1;
    if (!started)
        return -1;
    bool stopSent = false;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(m_keeper, &status, WNOHANG);
        if (done == m_keeper) {
            m_keeper = -1;
            return exitCodeOf(status);
        }
        if (done < 0)
            return -1;
        if (g_stopRequested && !stopSent) {
            ::kill(m_keeper, SIGTERM);
            stopSent = true;
        }
        if (!g_stopRequested)
            idle();
        std::this_thread::sleep_for(period);
    }
}
