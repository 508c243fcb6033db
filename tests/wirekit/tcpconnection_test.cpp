// The reconnecting TCP connection against a server on loopback that accepts,
// drops and refuses connections. Its retries are paced by a clock the tests
// tick themselves.

#include "tcpconnection.h"

#include "qtwait.h"
#include "tcptestserver.h"
#include "wirekittuning.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::TcpTestServer;
using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 8000;
const QString kLoopback = QStringLiteral("127.0.0.1");

// A reconnect clock that ticks only when the test says so.
class ScriptedClock final : public ReconnectClock {
public:
    void setTick(std::function<void()> tick) override { m_tick = std::move(tick); }
    void start(int intervalMs) override
    {
        m_running = true;
        m_intervalMs = intervalMs;
    }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

    int intervalMs() const { return m_intervalMs; }
    // One interval passes: a running clock ticks.
    void tick()
    {
        if (m_running && m_tick)
            m_tick();
    }

private:
    std::function<void()> m_tick;
    bool m_running = false;
    int m_intervalMs = 0;
};

// Counts the connection attempts the socket starts.
class AttemptLog {
public:
    explicit AttemptLog(TcpConnection& connection)
    {
        QObject::connect(&connection, &QAbstractSocket::stateChanged, [this](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::ConnectingState)
                ++m_attempts;
        });
    }
    int count() const { return m_attempts; }

private:
    int m_attempts = 0;
};

// A connection on a scripted clock, with its attempts counted.
struct Rig {
    Rig() : clock(new ScriptedClock), connection(nullptr, std::unique_ptr<ReconnectClock>(clock)), attempts(connection)
    {
    }
    // Waits until the attempt under way has failed, then lets one retry
    // interval pass.
    bool retryAfterRefusal()
    {
        if (!waitFor([&] { return connection.state() == QAbstractSocket::UnconnectedState; }, kWaitMs))
            return false;
        clock->tick();
        return true;
    }

    ScriptedClock* clock;  // owned by the connection
    TcpConnection connection;
    AttemptLog attempts;
};

TEST(TcpConnectionTest, RetriesOncePerIntervalWhileRefusedThenSendsTheQueueInOrder)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    const quint16 port = server.port();
    server.refuse();

    Rig rig;
    rig.connection.tcp_connect(kLoopback, port);
    for (const char* packet : {"login;", "enter;", "hello;"})
        rig.connection.tcp_send(packet);
    EXPECT_EQ(rig.connection.queuedPacketCount(), 3);
    EXPECT_EQ(rig.attempts.count(), 1);
    EXPECT_TRUE(rig.clock->isRunning());
    EXPECT_EQ(rig.clock->intervalMs(), wirekit::tuning::kReconnectDelayMs);

    // One attempt per interval, none in between.
    for (int attempt = 2; attempt <= 3; ++attempt) {
        ASSERT_TRUE(rig.retryAfterRefusal());
        EXPECT_EQ(rig.attempts.count(), attempt);
    }
    ASSERT_TRUE(waitFor([&] { return rig.connection.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(rig.attempts.count(), 3);
    EXPECT_FALSE(rig.connection.tcp_isConnected());

    ASSERT_TRUE(server.listen(port));
    rig.clock->tick();
    ASSERT_TRUE(waitFor([&] { return rig.connection.tcp_isConnected(); }, kWaitMs));
    EXPECT_FALSE(rig.clock->isRunning());
    // Everything queued leaves at once, oldest first.
    ASSERT_TRUE(waitFor([&] { return server.received() == "login;enter;hello;"; }, kWaitMs))
        << server.received().constData();
    EXPECT_EQ(rig.connection.queuedPacketCount(), 0);
    rig.connection.tcp_send("chat;");
    ASSERT_TRUE(waitFor([&] { return server.received().endsWith("chat;"); }, kWaitMs));
}

TEST(TcpConnectionTest, ReconnectsOneIntervalAfterTheServerDropsTheLinkAndPassesDataOn)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    Rig rig;
    QByteArray arrived;
    QObject::connect(&rig.connection, &TcpConnection::dataArrived, [&](const QByteArray& data) { arrived += data; });
    rig.connection.tcp_connect(kLoopback, server.port());
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 1 && rig.connection.tcp_isConnected(); }, kWaitMs));

    server.sendToClients("frame-1");
    server.sendToClients("frame-2");
    ASSERT_TRUE(waitFor([&] { return arrived == "frame-1frame-2"; }, kWaitMs));

    server.dropClients();
    ASSERT_TRUE(waitFor([&] { return !rig.connection.tcp_isConnected(); }, kWaitMs));
    EXPECT_TRUE(rig.clock->isRunning());
    EXPECT_EQ(rig.attempts.count(), 1);
    rig.clock->tick();
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 2 && rig.connection.tcp_isConnected(); }, kWaitMs));
}

TEST(TcpConnectionTest, CallersDisconnectStopsEveryRetry)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    const quint16 port = server.port();
    Rig rig;

    // While connected.
    rig.connection.tcp_connect(kLoopback, port);
    ASSERT_TRUE(waitFor([&] { return rig.connection.tcp_isConnected(); }, kWaitMs));
    rig.connection.tcp_disconnect(true);
    EXPECT_FALSE(rig.connection.tcp_isConnected());
    EXPECT_FALSE(rig.clock->isRunning());
    rig.clock->tick();
    EXPECT_EQ(rig.attempts.count(), 1);

    // While retrying against a server that refuses.
    server.refuse();
    rig.connection.tcp_connect(kLoopback, port);
    ASSERT_TRUE(rig.retryAfterRefusal());
    EXPECT_EQ(rig.attempts.count(), 3);
    rig.connection.tcp_disconnect(true);
    EXPECT_FALSE(rig.clock->isRunning());
    ASSERT_TRUE(server.listen(port));
    // A connection attempt starts within the tick: none did.
    rig.clock->tick();
    EXPECT_EQ(rig.attempts.count(), 3);
    EXPECT_EQ(server.acceptedCount(), 1);

    // A disconnect that allows reconnection comes back at the next interval.
    rig.connection.tcp_connect(kLoopback, port);
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 2 && rig.connection.tcp_isConnected(); }, kWaitMs));
    rig.connection.tcp_disconnect(false);
    EXPECT_TRUE(rig.clock->isRunning());
    rig.clock->tick();
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 3; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return rig.connection.tcp_isConnected(); }, kWaitMs));
}

// The connection's own clock is a timer of its thread.
TEST(TcpConnectionTest, TimerClockTicksUntilStopped)
{
    QObject context;
    const std::unique_ptr<ReconnectClock> clock = timerReconnectClock(&context);
    int ticks = 0;
    clock->setTick([&] { ++ticks; });
    EXPECT_FALSE(clock->isRunning());
    clock->start(5);
    EXPECT_TRUE(clock->isRunning());
    ASSERT_TRUE(waitFor([&] { return ticks >= 3; }, kWaitMs));
    clock->stop();
    EXPECT_FALSE(clock->isRunning());
}

TEST(TcpConnectionTest, QueueHolds2001PacketsAndDeliversThemAllInOrder)
{
    TcpConnection connection;
    QByteArray expected;
    for (int i = 0; i < 2002; ++i) {
        const QByteArray packet = QByteArray::number(i) + ';';
        connection.tcp_send(packet);
        if (i < 2001)
            expected += packet;
    }
    EXPECT_EQ(connection.queuedPacketCount(), 2001);

    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    connection.tcp_connect(kLoopback, server.port());
    ASSERT_TRUE(waitFor([&] { return server.received().size() >= expected.size(); }, kWaitMs));
    EXPECT_EQ(server.received(), expected);
    EXPECT_EQ(connection.queuedPacketCount(), 0);
}

TEST(TcpConnectionTest, WithoutAUsableTargetNothingIsTried)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    struct Target {
        QString host;
        unsigned int port;
    };
    const std::vector<Target> targets = {{QString(), server.port()}, {kLoopback, 0}, {kLoopback, 65536u + server.port()}};
    std::vector<std::unique_ptr<Rig>> rigs;
    for (const Target& target : targets) {
        rigs.push_back(std::make_unique<Rig>());
        rigs.back()->connection.tcp_connect(target.host, target.port);
        rigs.back()->clock->tick();
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(rigs[i]->attempts.count(), 0) << i;
        EXPECT_FALSE(rigs[i]->clock->isRunning()) << i;
        EXPECT_EQ(rigs[i]->connection.state(), QAbstractSocket::UnconnectedState) << i;
    }
    EXPECT_EQ(server.acceptedCount(), 0);
}

TEST(TcpConnectionTest, NewTargetWhileConnectedIsUsedAfterTheNextDrop)
{
    TcpTestServer first, second;
    ASSERT_TRUE(first.listen());
    ASSERT_TRUE(second.listen());
    Rig rig;
    TcpConnection& connection = rig.connection;
    connection.tcp_connect(kLoopback, first.port());
    ASSERT_TRUE(waitFor([&] { return connection.tcp_isConnected(); }, kWaitMs));

    connection.tcp_connect(kLoopback, second.port());
    rig.clock->tick();
    EXPECT_EQ(rig.attempts.count(), 1);
    EXPECT_EQ(connection.peerPort(), first.port());
    EXPECT_EQ(second.acceptedCount(), 0);

    first.dropClients();
    ASSERT_TRUE(waitFor([&] { return !connection.tcp_isConnected(); }, kWaitMs));
    rig.clock->tick();
    ASSERT_TRUE(waitFor([&] { return second.acceptedCount() == 1 && connection.tcp_isConnected(); }, kWaitMs));
    EXPECT_EQ(connection.peerPort(), second.port());
    EXPECT_EQ(first.acceptedCount(), 1);
}

} // namespace
