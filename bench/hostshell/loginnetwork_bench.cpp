// The login over the networks users have, with the session's own time-outs
// (nothing is shortened), each case once:
//
//   BM_LoginAgainstSilentServer/0|1  the platform's address takes the
//        connection and never answers (http, https): the time until the
//        login has failed, the event loop's longest gap meanwhile
//        (max_gap_ms, a 1 ms heartbeat) and the GUI thread's CPU time
//   BM_LoginPastDeadIpv6             the platform's name resolves first to
//        an IPv6 address where connects hang: the time to the login
//   BM_LoginThroughProxy/0|1         only a proxy knows the platform's name
//        (http, https): whether the login came, its time, and how the proxy
//        was asked (tunnels, proxied requests)
//
// The last two need the tests' private network:
//   tests/support/privatenetwork.sh build/bench-bin/hostshell_loginnetwork_bench
// A silent login runs for the pool's whole time-out (30 s).

#include "datacenter.h"
#include "logincache.h"
#include "servercommu.h"
#include "serverevent.h"

#include "benchplatform.h"
#include "benchrun.h"
#include "dualstackhost.h"
#include "endpointsettings.h"
#include "fakeplatform.h"
#include "scopedprotocolsettings.h"
#include "silentingest.h"
#include "tempdir.h"
#include "testcertificates.h"
#include "testproxy.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <time.h>

namespace {

using hostshellbench::LoopGapClock;
using hostshellbench::spinUntil;

constexpr qint64 kLoginLimitMs = 60000;
constexpr const char* kHiddenHost = "platform.test";

qint64 threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A password login, measured until it came or failed.
struct LoginRun {
    bool loggedIn = false;
    qint64 ms = 0;
    qint64 maxGapMs = 0;
    qint64 guiCpuMs = 0;
};

LoginRun logIn()
{
    hostshellbench::BenchSession session;
    LoopGapClock gaps;
    QElapsedTimer clock;
    const qint64 cpuBefore = threadCpuMs();
    gaps.start();
    clock.start();
    session.serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    spinUntil([&] { return session.dataCenter->loginCache().loginState != LoginCache::kPending; }, kLoginLimitMs);
    LoginRun run;
    run.ms = clock.elapsed();
    gaps.stop();
    run.maxGapMs = gaps.longestMs();
    run.guiCpuMs = threadCpuMs() - cpuBefore;
    run.loggedIn = session.dataCenter->isLogined();
    return run;
}

void report(benchmark::State& state, const LoginRun& run)
{
    state.SetIterationTime(double(run.ms) / 1000.0);
    state.counters["logged_in"] = run.loggedIn ? 1 : 0;
    state.counters["seconds"] = double(run.ms) / 1000.0;
    state.counters["max_gap_ms"] = double(run.maxGapMs);
    state.counters["gui_cpu_ms"] = double(run.guiCpuMs);
}

protocol::ProtocolSettings withScheme(bool https)
{
    protocol::ProtocolSettings settings;
    settings.setLiveScheme(https ? "https" : "http");
    return settings;
}

// The install folder's config.ini names `host` for the API and the login.
class Install {
public:
    Install(const std::string& host, int port)
    {
        const std::string endpoint = host + ":" + std::to_string(port);
        testsupport::writeFile(m_dir.file("config.ini"), "[Url]\nurl_livetavix=" + endpoint + "|" + endpoint
                                                             + "\nurl_chattavix=127.0.0.1:1|127.0.0.1:1"
                                                             + "\nurl_accountlogin=" + endpoint + "|" + endpoint
                                                             + "\n[Test]\non=0\n");
        resetEndpointSettingsForTesting(QString::fromStdString(m_dir.path()));
    }
    ~Install() { resetEndpointSettingsForTesting(QString()); }

private:
    testsupport::TempDir m_dir;
};

bool needsPrivateNetwork(benchmark::State& state)
{
    std::string why;
    if (testsupport::inPrivateNetwork(&why))
        return true;
    state.SkipWithError(why.c_str());
    return false;
}

void BM_LoginAgainstSilentServer(benchmark::State& state)
{
    const bool https = state.range(0) != 0;
    for (auto _ : state) {
        testsupport::SilentIngest silent;
        if (!silent.isListening()) {
            state.SkipWithError("no silent server");
            return;
        }
        const std::string url = silent.url();  // rtmp://127.0.0.1:<port>/live
        const int port = std::stoi(url.substr(url.rfind(':') + 1));
        const Install install("127.0.0.1", port);
        const testsupport::ScopedProtocolSettings scheme(withScheme(https));
        report(state, logIn());
    }
}

void BM_LoginPastDeadIpv6(benchmark::State& state)
{
    for (auto _ : state) {
        if (!needsPrivateNetwork(state))
            return;
        hostshellbench::BenchPlatform platform;
        if (!platform.start(state))
            return;
        testsupport::HangingIpv6Port hang(platform.fake().apiPort());
        if (!hang.isHanging()) {
            state.SkipWithError("connects to the IPv6 address do not hang");
            return;
        }
        const Install install(testsupport::kDualStackHost, platform.fake().apiPort());
        report(state, logIn());
    }
}

void BM_LoginThroughProxy(benchmark::State& state)
{
    const bool https = state.range(0) != 0;
    for (auto _ : state) {
        if (!needsPrivateNetwork(state))
            return;
        testsupport::TestCertificateAuthority authority;
        const testsupport::ServerIdentity identity = authority.issueServerCertificate(
            {QStringLiteral("DNS:") + QLatin1String(kHiddenHost)});
        const testsupport::TempDir files;
        testsupport::writeFile(files.file("platform.crt"), identity.certificate.toPem().toStdString());
        testsupport::writeFile(files.file("platform.key"), identity.key.toPem().toStdString());
        const testsupport::ScopedTrustedCertificates trust({authority.certificate()});
        std::vector<std::string> arguments;
        if (https)
            arguments = {"--cert-file", files.file("platform.crt"), "--key-file", files.file("platform.key")};
        testsupport::FakePlatform fake(arguments);
        testsupport::TestProxy proxy{{{kHiddenHost, "127.0.0.1"}}};
        if (!identity.isValid() || !fake.start() || !proxy.start()) {
            state.SkipWithError("the platform or the proxy did not start");
            return;
        }
        const Install install(kHiddenHost, fake.apiPort());
        const testsupport::ScopedProtocolSettings scheme(withScheme(https));
        const testsupport::ScopedProxyEnvironment viaProxy({{https ? "https_proxy" : "http_proxy", proxy.address()}});
        report(state, logIn());
        state.counters["tunnels"] = proxy.tunnels();
        state.counters["proxied"] = proxy.proxiedRequests();
    }
}

BENCHMARK(BM_LoginAgainstSilentServer)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginPastDeadIpv6)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginThroughProxy)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return hostshellbench::runSessionBenchmarks(argc, argv);
}
