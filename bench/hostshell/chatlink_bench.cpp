// The chat link against a chat server that fails it, with the session's own
// timers (nothing is shortened), through the fake platform on loopback:
//
//   BM_StalledChatServer  the server acknowledges the chat login, sends half
//                         a frame and hangs: the time until the session has
//                         a new chat connection, logged in again
//   BM_HungChatConnect    every connect to the chat server hangs (a relay in
//                         front of it drops the handshakes): the time from
//                         the first connect attempt to the second
//
// Each case gives up after CHAT_LINK_BENCH_LIMIT_SECONDS (150 by default) and
// then reports the limit with recovered=0. They run for minutes: run them on
// their own (build/bench-bin/hostshell_chatlink_bench).

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"
#include "tcpconnection.h"

#include "benchplatform.h"
#include "benchrun.h"
#include "fakeplatform.h"
#include "tcprelay.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using hostshellbench::spinUntil;

qint64 giveUpAfterMs()
{
    const int seconds = qEnvironmentVariableIntValue("CHAT_LINK_BENCH_LIMIT_SECONDS");
    return (seconds > 0 ? seconds : 150) * 1000LL;
}

// The session as the application wires it, with its own timers.
struct Session : hostshellbench::BenchSession {
    bool logIn() { return hostshellbench::logInAnchor(*serverCommu, *dataCenter); }
};

void report(benchmark::State& state, bool recovered, qint64 elapsedMs)
{
    state.SetIterationTime(double(elapsedMs) / 1000.0);
    state.counters["recovered"] = recovered ? 1 : 0;
    state.counters["seconds"] = double(elapsedMs) / 1000.0;
}

void BM_StalledChatServer(benchmark::State& state)
{
    for (auto _ : state) {
        hostshellbench::BenchPlatform platform;
        if (!platform.start(state))
            return;
        platform.useConfig();
        testsupport::FakePlatform& fake = platform.fake();
        Session session;
        if (!session.logIn() || !spinUntil([&] { return session.dataCenter->isDanMuLogined(); }, 15000)) {
            state.SkipWithError("no chat login");
            return;
        }
        const QJsonObject stall{{"cmd", "chat_stall"}, {"raw_hex", QJsonArray{"c000000000647b227374"}}};
        if (!fake.command(stall).value("ok").toBool()) {
            state.SkipWithError("no stall");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool recovered = spinUntil(
            [&] {
                return session.dataCenter->isDanMuLogined() && fake.chatState().value("accepted").toInt() >= 2;
            },
            giveUpAfterMs());
        report(state, recovered, clock.elapsed());
    }
}

void BM_HungChatConnect(benchmark::State& state)
{
    for (auto _ : state) {
        hostshellbench::BenchPlatform platform;
        if (!platform.start(state))
            return;
        testsupport::TcpRelay relay(platform.fake().chatPort());
        if (!relay.isListening() || !relay.holdConnects()) {
            state.SkipWithError("the relay does not hold connects");
            return;
        }
        platform.useConfig(relay.port());
        Session session;
        int attempts = 0;
        QElapsedTimer clock;
        QObject::connect(session.serverCommu->danmuConnection(), &QAbstractSocket::stateChanged,
                         [&](QAbstractSocket::SocketState socketState) {
                             if (socketState != QAbstractSocket::ConnectingState)
                                 return;
                             if (++attempts == 1)
                                 clock.start();
                         });
        if (!session.logIn() || !spinUntil([&] { return attempts >= 1; }, 15000)) {
            state.SkipWithError("no connect attempt");
            return;
        }
        const bool recovered = spinUntil([&] { return attempts >= 2; }, giveUpAfterMs());
        report(state, recovered, clock.elapsed());
    }
}

BENCHMARK(BM_StalledChatServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HungChatConnect)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return hostshellbench::runSessionBenchmarks(argc, argv);
}
