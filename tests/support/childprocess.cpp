/*
 * Runs a program through fork and execve and turns its raw wait status into simple answers. The
 * constructor builds the argument and environment arrays, forks and points the child's output at
 * two files. Afterwards running() polls without blocking, and wait(), kill() and the destructor go
 * through it. Once m_reaped is set the pid is left alone, since the kernel may give it to another
 * process. The exit queries read the status only after that, so running(), wait() or kill() comes
 * first.
 */
#include "childprocess.h"

#include "polluntil.h"
#include "tempdir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace testsupport {

void endWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the line above.
    if (::getppid() != parent)
        ::_exit(127);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputDir,
                           const std::vector<std::string>& extraEnv)
    : m_stdoutPath(outputDir + "/child.stdout"), m_stderrPath(outputDir + "/child.stderr")
{
    // Everything the child needs is prepared before fork.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // extraEnv replaces variables of the same name.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || nameOf(extra) == nameOf(*e);
        if (!replaced)
            envStrings.emplace_back(*e);
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env;
    // Pointers are taken only now that envStrings has its final size: growing the vector could
    // move the strings and leave them dangling.
    for (const std::string& e : envStrings)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    // Close-on-exec drops these descriptors in the program, while the dup2 copies on 1 and 2 do
    // not inherit the flag and stay open.
    const int out = ::open(m_stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        endWithParent(parent);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::running()
{
    if (m_pid <= 0 || m_reaped)
        return false;
    const pid_t r = ::waitpid(m_pid, &m_status, WNOHANG);
    if (r == m_pid)
        m_reaped = true;
    return !m_reaped;
}

bool ChildProcess::wait(std::chrono::milliseconds timeout)
{
    return pollUntil([this] { return !running(); }, timeout);
}

void ChildProcess::kill()
{
    // Asking running() first keeps SIGKILL from a pid already reaped; the blocking waitpid then
    // leaves no zombie.
    if (running()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
        m_reaped = true;
    }
}

bool ChildProcess::exited() const { return m_reaped && WIFEXITED(m_status); }
// Real codes are 0 to 255, so -1 is unambiguous; 127 can also mean that execve failed.
int ChildProcess::exitCode() const { return exited() ? WEXITSTATUS(m_status) : -1; }
bool ChildProcess::signaled() const { return m_reaped && WIFSIGNALED(m_status); }
int ChildProcess::termSignal() const { return signaled() ? WTERMSIG(m_status) : 0; }

std::string ChildProcess::standardOutput() const { return readFile(m_stdoutPath); }
std::string ChildProcess::standardError() const { return readFile(m_stderrPath); }

} // namespace testsupport
