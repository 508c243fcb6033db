// The chat link against a chat server that fails it, with the session's own
// timers (nothing is shortened), through the fake platform on loopback:
//
//   BM_StalledChatServer  the server acknowledges the chat login, sends half
//                         a frame and hangs: the time until the session has
//                         a new chat connection, logged in again
//   BM_HungChatConnect    every connect to the chat server hangs (a relay in
//                         front of it drops the handshakes): the time from
//                         the first connect attempt to the second
//   BM_VanishedChatPeer   the chat server's end of the link vanishes after
//                         the chat login (a relay in front of it answers
//                         nothing more, not even at the TCP level): the
//                         time until the session is logged in again
//   BM_DeadIpv6ChatServer the chat server's host name resolves first to an
//                         IPv6 address whose connects hang, then to
//                         127.0.0.1: the time from the first connect attempt
//                         to the chat login, and after a drop the time to
//                         the login again (reconnect_seconds); needs the
//                         private network of the tests (run the program
//                         through tests/support/privatenetwork.sh)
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
#include "dualstackhost.h"
#include "fakeplatform.h"
#include "tcprelay.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

void BM_VanishedChatPeer(benchmark::State& state)
{
    for (auto _ : state) {
        hostshellbench::BenchPlatform platform;
        if (!platform.start(state))
            return;
        testsupport::TcpRelay relay(platform.fake().chatPort());
        if (!relay.isListening()) {
            state.SkipWithError("no relay");
            return;
        }
        platform.useConfig(relay.port());
        Session session;
        if (!session.logIn() || !spinUntil([&] { return session.dataCenter->isDanMuLogined(); }, 15000)) {
            state.SkipWithError("no chat login");
            return;
        }
        if (!relay.vanishLinks()) {
            state.SkipWithError("the link does not vanish");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool recovered = spinUntil(
            [&] {
                return session.dataCenter->isDanMuLogined()
                       && platform.fake().chatState().value("accepted").toInt() >= 2;
            },
            giveUpAfterMs());
        report(state, recovered, clock.elapsed());
    }
}

void BM_DeadIpv6ChatServer(benchmark::State& state)
{
    std::string whyNot;
    if (!testsupport::inPrivateNetwork(&whyNot)) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    for (auto _ : state) {
        hostshellbench::BenchPlatform platform;
        if (!platform.start(state))
            return;
        testsupport::FakePlatform& fake = platform.fake();
        testsupport::HangingIpv6Port hang(fake.chatPort());
        if (!hang.isHanging()) {
            state.SkipWithError("the IPv6 address does not hang");
            return;
        }
        platform.useConfig(fake.chatPort(), testsupport::kDualStackHost);
        Session session;
        QElapsedTimer clock;
        QObject::connect(session.serverCommu->danmuConnection(), &QAbstractSocket::stateChanged,
                         [&](QAbstractSocket::SocketState socketState) {
                             if (socketState != QAbstractSocket::UnconnectedState && !clock.isValid())
                                 clock.start();
                         });
        if (!session.logIn() || !spinUntil([&] { return clock.isValid(); }, 15000)) {
            state.SkipWithError("no connect attempt");
            return;
        }
        bool recovered = spinUntil([&] { return session.dataCenter->isDanMuLogined(); }, giveUpAfterMs());
        report(state, recovered, clock.elapsed());
        if (!recovered || !fake.chatDrop())
            continue;
        if (!spinUntil([&] { return !session.dataCenter->isDanMuLogined(); }, 15000))
            continue;
        clock.start();
        recovered = spinUntil(
            [&] { return session.dataCenter->isDanMuLogined() && fake.chatState().value("accepted").toInt() >= 2; },
            giveUpAfterMs());
        state.counters["reconnect_seconds"] = double(clock.elapsed()) / 1000.0;
        state.counters["reconnected"] = recovered ? 1 : 0;
    }
}

BENCHMARK(BM_StalledChatServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HungChatConnect)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VanishedChatPeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeadIpv6ChatServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return hostshellbench::runSessionBenchmarks(argc, argv);
}
