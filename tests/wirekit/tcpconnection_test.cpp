// The reconnecting TCP connection against a server on loopback that accepts,
// drops and refuses connections.

#include "tcpconnection.h"

#include "qtwait.h"
#include "tcptestserver.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

using testsupport::TcpTestServer;
using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 8000;
const QString kLoopback = QStringLiteral("127.0.0.1");

// Records when the socket starts each connection attempt.
class AttemptLog {
public:
    explicit AttemptLog(TcpConnection& connection)
    {
        m_clock.start();
        QObject::connect(&connection, &QAbstractSocket::stateChanged, [this](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::ConnectingState)
                m_attemptsAtMs.append(m_clock.elapsed());
        });
    }
    int count() const { return static_cast<int>(m_attemptsAtMs.size()); }
    QList<qint64> intervalsMs() const
    {
        QList<qint64> intervals;
        for (int i = 1; i < m_attemptsAtMs.size(); ++i)
            intervals.append(m_attemptsAtMs[i] - m_attemptsAtMs[i - 1]);
        return intervals;
    }

private:
    QElapsedTimer m_clock;
    QList<qint64> m_attemptsAtMs;
};

// About the 1500 ms retry pace, with room for a loaded machine.
void expectRetryPace(qint64 intervalMs)
{
    EXPECT_GE(intervalMs, 1350);
    EXPECT_LE(intervalMs, 2500);
}

TEST(TcpConnectionTest, RetriesEvery1500MsWhileRefusedThenSendsTheQueueInOrder)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    const quint16 port = server.port();
    server.refuse();

    TcpConnection connection;
    AttemptLog attempts(connection);
    connection.tcp_connect(kLoopback, port);
    for (const char* packet : {"login;", "enter;", "hello;"})
        connection.tcp_send(packet);
    EXPECT_EQ(connection.queuedPacketCount(), 3);

    ASSERT_TRUE(waitFor([&] { return attempts.count() >= 3; }, kWaitMs));
    EXPECT_FALSE(connection.tcp_isConnected());
    for (qint64 interval : attempts.intervalsMs())
        expectRetryPace(interval);

    ASSERT_TRUE(server.listen(port));
    ASSERT_TRUE(waitFor([&] { return connection.tcp_isConnected(); }, kWaitMs));
    // Everything queued leaves at once, oldest first.
    ASSERT_TRUE(waitFor([&] { return server.received() == "login;enter;hello;"; }, kWaitMs)) << server.received().constData();
    EXPECT_EQ(connection.queuedPacketCount(), 0);
    connection.tcp_send("chat;");
    ASSERT_TRUE(waitFor([&] { return server.received().endsWith("chat;"); }, kWaitMs));
}

TEST(TcpConnectionTest, ReconnectsAfterTheServerDropsTheLinkAndPassesDataOn)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    TcpConnection connection;
    QByteArray arrived;
    QObject::connect(&connection, &TcpConnection::dataArrived, [&](const QByteArray& data) { arrived += data; });
    connection.tcp_connect(kLoopback, server.port());
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 1 && connection.tcp_isConnected(); }, kWaitMs));

    server.sendToClients("frame-1");
    server.sendToClients("frame-2");
    ASSERT_TRUE(waitFor([&] { return arrived == "frame-1frame-2"; }, kWaitMs));

    const qint64 droppedAtMs = server.elapsedMs();
    server.dropClients();
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 2; }, kWaitMs));
    expectRetryPace(server.acceptedAtMs().last() - droppedAtMs);
    ASSERT_TRUE(waitFor([&] { return connection.tcp_isConnected(); }, kWaitMs));
}

TEST(TcpConnectionTest, CallersDisconnectStopsEveryRetry)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    const quint16 port = server.port();
    TcpConnection connection;
    AttemptLog attempts(connection);

    // While connected.
    connection.tcp_connect(kLoopback, port);
    ASSERT_TRUE(waitFor([&] { return connection.tcp_isConnected(); }, kWaitMs));
    connection.tcp_disconnect(true);
    EXPECT_FALSE(connection.tcp_isConnected());
    testsupport::runEventsFor(2000);
    EXPECT_EQ(server.acceptedCount(), 1);
    EXPECT_EQ(attempts.count(), 1);

    // While retrying against a server that refuses.
    server.refuse();
    connection.tcp_connect(kLoopback, port);
    ASSERT_TRUE(waitFor([&] { return attempts.count() >= 3; }, kWaitMs));
    connection.tcp_disconnect(true);
    const int attemptsBefore = attempts.count();
    ASSERT_TRUE(server.listen(port));
    testsupport::runEventsFor(2000);
    EXPECT_EQ(attempts.count(), attemptsBefore);
    EXPECT_EQ(server.acceptedCount(), 1);

    // A disconnect that allows reconnection comes back by itself.
    connection.tcp_connect(kLoopback, port);
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 2 && connection.tcp_isConnected(); }, kWaitMs));
    connection.tcp_disconnect(false);
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 3; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return connection.tcp_isConnected(); }, kWaitMs));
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
    std::vector<std::unique_ptr<TcpConnection>> connections;
    std::vector<std::unique_ptr<AttemptLog>> attempts;
    for (const Target& target : targets) {
        connections.push_back(std::make_unique<TcpConnection>());
        attempts.push_back(std::make_unique<AttemptLog>(*connections.back()));
        connections.back()->tcp_connect(target.host, target.port);
    }
    testsupport::runEventsFor(1800);
    for (size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(attempts[i]->count(), 0) << i;
        EXPECT_EQ(connections[i]->state(), QAbstractSocket::UnconnectedState) << i;
    }
    EXPECT_EQ(server.acceptedCount(), 0);
}

TEST(TcpConnectionTest, NewTargetWhileConnectedIsUsedAfterTheNextDrop)
{
    TcpTestServer first, second;
    ASSERT_TRUE(first.listen());
    ASSERT_TRUE(second.listen());
    TcpConnection connection;
    connection.tcp_connect(kLoopback, first.port());
    ASSERT_TRUE(waitFor([&] { return connection.tcp_isConnected(); }, kWaitMs));

    connection.tcp_connect(kLoopback, second.port());
    testsupport::runEventsFor(200);
    EXPECT_EQ(connection.peerPort(), first.port());
    EXPECT_EQ(second.acceptedCount(), 0);

    first.dropClients();
    ASSERT_TRUE(waitFor([&] { return second.acceptedCount() == 1 && connection.tcp_isConnected(); }, kWaitMs));
    EXPECT_EQ(connection.peerPort(), second.port());
    EXPECT_EQ(first.acceptedCount(), 1);
}

} // namespace
