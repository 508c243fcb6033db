// The sandbox of `make run` around a program: what it offers the program,
// that it follows the program across a logout, and that it leaves nothing
// running and config.ini as it found it, also when it is ended itself.
#include "childprocess.h"
#include "loopback.h"
#include "polluntil.h"
#include "tempdir.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Ceiling for each of the two polls that follow the end of the sandbox. Its servers and the
// program are processes of their own and may live on for a moment after the sandbox itself has
// exited.
constexpr auto kServersGone = 20s;

// Runs velvane_sandbox on the two temporary folders. The short viewer interval matters to the
// probe, which fails unless a viewer's line reaches it within 20 s.
testsupport::ChildProcess startSandbox(const testsupport::TempDir& install, const testsupport::TempDir& work,
                                       const std::vector<std::string>& program)
{
    // The closing "--" keeps the program's own options, such as the "-c" of /bin/sh, apart from
    // those of the sandbox.
    std::vector<std::string> argv{testsupport::testBinDir() + "/velvane_sandbox", "--install", install.path(),
                                  "--work", work.path(), "--viewer-interval-ms", "200", "--"};
    argv.insert(argv.end(), program.begin(), program.end());
    return testsupport::ChildProcess(argv, work.path());
}

// The loopback ports the sandbox named: the platform's API and chat, the RTMP server.
std::vector<int> serverPorts(const std::string& out)
{
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("platform on http://127\\.0\\.0\\.1:([0-9]+), chat on 127\\.0\\.0\\.1:([0-9]+)")))
        return {};
    // Both numbers are copied out before the next search, which overwrites match. Output naming
    // the platform on port 4001 and the chat on 4002 gives {4001, 4002} here, and the RTMP port is
    // added last.
    std::vector<int> ports{std::stoi(match[1]), std::stoi(match[2])};
    if (!std::regex_search(out, match, std::regex("ffplay rtmp://127\\.0\\.0\\.1:([0-9]+)/")))
        return {};
    ports.push_back(std::stoi(match[1]));
    return ports;
}

// True as soon as one port takes a connection. An empty list gives false, just like servers that
// are gone, so callers first assert that three ports were found.
bool somethingListens(const std::vector<int>& ports)
{
    for (int port : ports) {
        const int fd = testsupport::connectToLoopback(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// Signal 0 delivers nothing and only asks whether the process exists. ESRCH has to be checked
// because kill also fails with EPERM for a process that does exist. A process that has ended but
// has not been reaped still counts as present.
bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

TEST(Sandbox, FollowsTheProgramAcrossALogoutAndPutsEverythingBackAfterTheLast)
{
    testsupport::TempDir install;
    testsupport::TempDir work;
    // The probe refuses to run while config.ini has on=0, so the run can only succeed if the
    // sandbox changes the file in between. The comparison at the end is with this exact text,
    // url_livetavix included.
    const std::string config = "[Url]\nurl_livetavix=live.example:9000|staging.example:9000\n[Test]\non=0\n";
    testsupport::writeFile(install.file("config.ini"), config);

    // The probe ends as the program does after a logout: with 0, once it has
    // started itself again; the second one logs in again.
    testsupport::ChildProcess sandbox =
        startSandbox(install, work, {testsupport::testBinDir() + "/sandbox_probe", install.path()});
    ASSERT_TRUE(sandbox.wait(120s)) << sandbox.standardOutput();
    const std::string out = sandbox.standardOutput();
    EXPECT_EQ(sandbox.exitCode(), 0) << out << sandbox.standardError();
    EXPECT_NE(out.find("log in as demo / demo1234 (room 777)"), std::string::npos) << out;
    std::smatch watch;
    ASSERT_TRUE(std::regex_search(out, watch, std::regex("watch the live with: ffplay rtmp://127\\.0\\.0\\.1:[0-9]+/live/demo777\n")))
        << out;
    EXPECT_NE(out.find("records every live into " + work.path() + "/rtmp/record"), std::string::npos) << out;

    // The servers and config.ini stayed for the second login, and went after it.
    const size_t restarted = out.find("the program started again after a logout");
    const size_t again = out.find("sandbox_probe: logged in again after the logout");
    const size_t stopped = out.find("the program ended with exit code 0; the servers stop");
    // These must be assertions: npos is the largest size_t, so a missing "stopped" line would
    // otherwise satisfy again < stopped.
    ASSERT_NE(restarted, std::string::npos) << out << sandbox.standardError();
    ASSERT_NE(again, std::string::npos) << out << sandbox.standardError();
    ASSERT_NE(stopped, std::string::npos) << out;
    EXPECT_LT(restarted, again) << out;
    EXPECT_LT(again, stopped) << out;
    EXPECT_EQ(testsupport::readFile(install.file("config.ini")), config);
    const std::vector<int> ports = serverPorts(out);
    ASSERT_EQ(ports.size(), 3u) << out;
    EXPECT_FALSE(somethingListens(ports));
}

TEST(Sandbox, AConfigIniItCreatedIsRemovedAgain)
{
    testsupport::TempDir install;
    testsupport::TempDir work;
    // No config.ini exists beforehand. The shell ends with 3 only if grep finds the line on=1;
    // without a match it ends with grep's 1, and without a readable file with 2. The expected 3
    // thus shows both that the file was there during the run and that the sandbox hands on the
    // program's exit code.
    testsupport::ChildProcess sandbox = startSandbox(
        install, work, {"/bin/sh", "-c", "grep -q '^on=1$' " + install.file("config.ini") + " && exit 3"});
    ASSERT_TRUE(sandbox.wait(60s)) << sandbox.standardOutput();
    EXPECT_EQ(sandbox.exitCode(), 3) << sandbox.standardOutput() << sandbox.standardError();
    EXPECT_NE(::access(install.file("config.ini").c_str(), F_OK), 0);
}

TEST(Sandbox, EndedItselfItsServersAndTheProgramEndWithIt)
{
    struct Case {
        int signal;
        bool configBack;  // a killed sandbox cannot put config.ini back
    };
    // SIGTERM can be handled, so an orderly end is expected. SIGKILL cannot be caught, so there
    // only the end of the servers and of the program is checked.
    for (const Case& c : {Case{SIGTERM, true}, Case{SIGKILL, false}}) {
        SCOPED_TRACE(strsignal(c.signal));
        testsupport::TempDir install;
        testsupport::TempDir work;
        const std::string config = "[Test]\non=0\n";
        testsupport::writeFile(install.file("config.ini"), config);
        // A program that runs until it is ended, and says which process it is.
        const std::string pidFile = work.file("program.pid");
        // The pid is written to a .new file and then renamed, so a pid file that exists is
        // complete. exec lets tail take over the shell's process, so the pid written by echo $$
        // stays that of the running program.
        testsupport::ChildProcess sandbox =
            startSandbox(install, work, {"/bin/sh", "-c", "echo $$ >" + pidFile + ".new && mv " + pidFile +
                                                              ".new " + pidFile + " && exec tail -f /dev/null"});
        // Also stops when the sandbox has ended, so that an early failure does not use up the 60
        // s. The assertion after it tells the two outcomes apart.
        ASSERT_TRUE(testsupport::pollUntil([&] { return ::access(pidFile.c_str(), R_OK) == 0 || !sandbox.running(); },
                                           60s))
            << sandbox.standardOutput();
        ASSERT_TRUE(sandbox.running()) << sandbox.standardOutput() << sandbox.standardError();
        const pid_t program = std::stoi(testsupport::readFile(pidFile));
        const std::vector<int> ports = serverPorts(sandbox.standardOutput());
        ASSERT_EQ(ports.size(), 3u) << sandbox.standardOutput();
        // Shows that the ports were open before the signal; without it the later check that
        // nothing listens could pass on servers that never ran.
        ASSERT_TRUE(somethingListens(ports));

        ::kill(sandbox.pid(), c.signal);
        ASSERT_TRUE(sandbox.wait(60s));
        EXPECT_TRUE(testsupport::pollUntil([&] { return !somethingListens(ports); }, kServersGone))
            << "a server of the sandbox outlived it";
        EXPECT_TRUE(testsupport::pollUntil([&] { return processGone(program); }, kServersGone))
            << "the program outlived the sandbox";
        if (c.configBack) {
            EXPECT_EQ(testsupport::readFile(install.file("config.ini")), config);
            // 128 + 15 = 143, the shell's convention for an end by SIGTERM.
            EXPECT_EQ(sandbox.exitCode(), 128 + SIGTERM) << sandbox.standardOutput();
        }
    }
}
