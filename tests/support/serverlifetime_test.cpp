// A test that CTest kills at its time-out must leave none of the servers its
// fixtures started: each server ends with the thread that started it.

#include "polluntil.h"
#include "pulseserver.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr int kServerEndTimeoutMs = 10000;

struct ServerCase {
    const char* name;
    // Starts the server in the holder process; its pid, or 0 when it did not start.
    std::function<pid_t()> start;
};

// In a holder process (a stand-in for a test program), starts the server and
// reports its pid, then waits to be killed. The holder's servers are never
// stopped: the process ends by SIGKILL, as a test at its time-out does.
pid_t startHolder(const ServerCase& server, pid_t& serverPid)
{
    int report[2];
    if (::pipe(report) != 0)
        return -1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(report[0]);
        const pid_t pid = server.start();
        (void)!::write(report[1], &pid, sizeof pid);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    serverPid = 0;
    if (holder > 0 && ::read(report[0], &serverPid, sizeof serverPid) != sizeof serverPid)
        serverPid = 0;
    ::close(report[0]);
    return holder;
}

const ServerCase kServers[] = {
    {"Xvfb",
     [] {
         auto* xvfb = new testsupport::XvfbServer("320x240x24");
         return xvfb->isRunning() ? xvfb->pid() : pid_t(0);
     }},
    {"PulseAudio",
     [] {
         auto* pulse = new testsupport::PulseServer();
         return pulse->isRunning() ? pulse->pid() : pid_t(0);
     }},
};

class ServerLifetime : public ::testing::TestWithParam<ServerCase> {
protected:
    // The servers of a killed holder become our children, so that their end
    // can be waited for here.
    static void SetUpTestSuite() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
};

TEST_P(ServerLifetime, EndsWhenItsTestIsKilled)
{
    pid_t server = 0;
    const pid_t holder = startHolder(GetParam(), server);
    ASSERT_GT(holder, 0);
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_GT(server, 0) << GetParam().name << " did not start";

    const bool ended = testsupport::pollUntil(
        [&] { return ::waitpid(server, &status, WNOHANG) == server; }, kServerEndTimeoutMs);
    if (!ended) {
        ::kill(server, SIGKILL);
        ::waitpid(server, &status, 0);
    }
    EXPECT_TRUE(ended) << GetParam().name << " outlived the test that started it";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ServerLifetime, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<ServerCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
