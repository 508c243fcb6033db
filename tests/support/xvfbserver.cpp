/*
 * Forks and executes Xvfb with a pipe on descriptor 3, through which the server reports the
 * display number it picked. The constructor blocks until that number arrives, the pipe closes or
 * the wait runs out, and only a received number sets the display name. The destructor ends and
 * reaps the child.
 */
#include "xvfbserver.h"

#include "childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace testsupport {

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& extraArgs)
{
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp",
                                     "-screen", "0", screen, "+extension", "MIT-SHM", "-noreset"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    // The pointers refer into args, which must not change from here until the exec.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (pid == 0) {
        endWithParent(parent);
        if (fds[1] == 3)
            ::fcntl(3, F_SETFD, 0); // dup2 onto itself would keep close-on-exec
        else
            ::dup2(fds[1], 3);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    m_pid = pid;

    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // At most 200 polls of 100 ms, about 20 seconds in all.
    for (int waited = 0; waited < 20000; waited += 100) {
        if (::poll(&pfd, 1, 100) > 0) {
            char buffer[32];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            // End of file means no writer is left, for instance because the exec failed, so
            // waiting longer is pointless. This works because the parent closed its own write end
            // above.
            if (n <= 0)
                break;
            number.append(buffer, static_cast<size_t>(n));
            // The number may arrive in pieces; only the newline shows that it is complete.
            if (number.find('\n') != std::string::npos)
                break;
        }
    }
    ::close(fds[0]);
    // "99\n" becomes "99", and the display ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (!number.empty())
        m_display = ":" + number;
}

XvfbServer::~XvfbServer()
{
    // Holds for a server that started but never reported a display, too; waitpid then keeps it
    // from staying a zombie.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

} // namespace testsupport
