#pragma once
// The fake platform (fakeplatform.py on loopback) of one benchmark case,
// with an install folder whose config.ini names it: the session's endpoints
// come from there until the case ends, however it ends.

#include "fakeplatform.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <memory>

class DataCenter;
class ServerCommu;
class ServerEvent;

namespace hostshellbench {

class BenchPlatform {
public:
    BenchPlatform() = default;
    ~BenchPlatform();
    BenchPlatform(const BenchPlatform&) = delete;
    BenchPlatform& operator=(const BenchPlatform&) = delete;

    // False, with the case skipped for the reason, when it does not come up.
    bool start(benchmark::State& state);
    // config.ini names the platform for every endpoint; the chat one at
    // chatHost:chatPort when a port is given (a relay in front of the chat
    // server, a host name).
    void useConfig(unsigned short chatPort = 0, const char* chatHost = "127.0.0.1");
    testsupport::FakePlatform& fake() { return m_fake; }

private:
    testsupport::FakePlatform m_fake;
    testsupport::TempDir m_install;
};

// The session as the application wires it, with its own timers.
struct BenchSession {
    BenchSession();
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    std::unique_ptr<DataCenter> dataCenter;
    std::unique_ptr<ServerCommu> serverCommu;
    std::unique_ptr<ServerEvent> serverEvent;
};

// The platform's anchor logged in and the anchor information asked for,
// which makes the chat link; false when no login came.
bool logInAnchor(ServerCommu& serverCommu, const DataCenter& dataCenter);

} // namespace hostshellbench
