/*
 * Starts a child program with a pipe as its standard input and a file for its output, then waits
 * for it or kills it. The constructor spawns, tell() writes commands, finish() polls for the end,
 * and reaped() is the one place that collects the exit and its CPU time. m_ended records that the
 * child has been collected; after that its pid may belong to another process, so it must not be
 * signalled or waited for again.
 */
#include "peerprocess.h"

#include "fdio.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Lines of a peer's output shown when it failed.
constexpr size_t kTailBytes = 2000;
constexpr int kPollMs = 20;

// Copies the bench's variables except those that extraEnv sets, then appends extraEnv, so that no
// name appears twice because of a replacement.
std::vector<std::string> environmentWith(const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        // The '=' is part of the comparison, so an extra HOME=/x replaces HOME but leaves a
        // variable called HOMEPAGE alone.
        for (const std::string& extra : extraEnv)
            replaced |= extra.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            environment.push_back(variable);
    }
    environment.insert(environment.end(), extraEnv.begin(), extraEnv.end());
    return environment;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until the
// spawn. The closing null marks the end of the list, as exec expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                         const std::string& outputFile)
    : m_outputFile(outputFile)
{
    int input[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made by dup2 stays
    // open. If the child inherited the writing end, it would never see the end of its input. On
    // failure m_pid stays -1 and started() is false.
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open above, as the actions run in order: standard error then shares the
    // output file and its write position.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = environmentWith(extraEnv);
    const std::vector<char*> argp = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);
    // posix_spawnp returns an error number, and m_pid is not to be relied on after a failure, so
    // it is set back to -1.
    if (posix_spawnp(&m_pid, argv.front().c_str(), &actions, nullptr, argp.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Only the child reads from the pipe; the bench keeps the writing end for tell() and the
    // destructor.
    close(input[0]);
    m_input = input[1];
}

PeerProcess::~PeerProcess()
{
    if (m_input >= 0)
        close(m_input);
    // Nobody else would collect the child, so a running one is killed and waited for here;
    // otherwise it would stay behind as a zombie.
    if (started() && !m_ended) {
        ::kill(m_pid, SIGKILL);
        reaped(0);
    }
}

void PeerProcess::tell(const std::string& text)
{
    if (m_input >= 0 && !m_ended)
        kxplat::writeAll(m_input, text.data(), text.size());
}

// `options` goes to wait4: WNOHANG only looks, 0 blocks until the child ends. The usage comes with
// the exit, which is why cpuSeconds() stays 0 until then. User time of 3.5 s and system time of
// 1.25 s give 4.75 s.
bool PeerProcess::reaped(int options)
{
    int status = 0;
    rusage usage{};
    if (wait4(m_pid, &status, options, &usage) != m_pid)
        return false;
    m_ended = true;
    m_cpuSeconds = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6 + double(usage.ru_stime.tv_sec) +
                   usage.ru_stime.tv_usec / 1e6;
    return true;
}

// Once the child has been collected, a further call returns true at once, even if the first had to
// kill it.
bool PeerProcess::finish(int limitMs)
{
    if (!started() || m_ended)
        return m_ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (reaped(WNOHANG))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    ::kill(m_pid, SIGKILL);
    // Blocks only briefly after SIGKILL, and still yields the CPU time of a killed program.
    reaped(0);
    return false;
}

std::string PeerProcess::outputTail() const
{
    std::ifstream in(m_outputFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // Cut by bytes, so the first line shown may be incomplete.
    return all.size() > kTailBytes ? all.substr(all.size() - kTailBytes) : all;
}
