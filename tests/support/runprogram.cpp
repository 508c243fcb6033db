/*
 * Forks, executes the program with its standard output on a pipe, reads that pipe to its end and
 * then reaps the child for its status.
 */
#include "runprogram.h"

#include "childprocess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int runProgram(const std::vector<std::string>& argv, std::string* output)
{
    if (argv.empty())
        return -1;
    int fds[2];
    // Both ends close on exec; the copy that dup2 makes on descriptor 1 does not inherit the flag
    // and stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        endWithParent(parent);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(fds[1], 1);
        ::dup2(devnull, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[4096];
    ssize_t n;
    // Drains the pipe even without output, as a full one would block the program. The loop ends
    // when the last write end closes, so the parent had to close its own.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        if (output)
            output->append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
