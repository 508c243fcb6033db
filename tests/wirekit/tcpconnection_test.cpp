// The reconnecting TCP connection against a server on loopback that accepts,
// drops and refuses connections, a relay that holds connects, servers that
// flood or stop in the middle of a message, and a host whose first address
// hangs (in the private network of the test). Its retries and checks of the
// link are paced by a clock the tests tick themselves.

#include "tcpconnection.h"

#include "dualstackhost.h"
#include "loopback.h"
#include "qtmessagecapture.h"
#include "qtwait.h"
#include "rigskip.h"
#include "scriptedreconnectclock.h"
#include "tcprelay.h"
#include "tcptestserver.h"
#include "wirekittuning.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using testsupport::QtMessageCapture;
using testsupport::TcpRelay;
using testsupport::TcpTestServer;
using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 8000;
// A connect to a host that has an address that answers takes this long at
// most, even when its first address does not answer.
constexpr int kConnectWithinMs = 5000;
const QString kLoopback = QStringLiteral("127.0.0.1");

using ScriptedClock = testsupport::ScriptedReconnectClock;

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

namespace {

// Intervals of the connection's clock in a time, rounded up.
int intervalsIn(int ms)
{
    return (ms + wirekit::tuning::kReconnectDelayMs - 1) / wirekit::tuning::kReconnectDelayMs;
}

// A server on its own thread that takes one client, writes `bytes` to it as
// fast as the client reads, and closes (or holds) the link.
class WritingServer {
public:
    enum class Then { Close, Hold };

    WritingServer(QByteArray bytes, Then then) : m_bytes(std::move(bytes)), m_then(then)
    {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_port = m_listenFd >= 0 ? testsupport::listenOnLoopback(m_listenFd, 1) : 0;
        if (m_port != 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~WritingServer()
    {
        if (m_listenFd >= 0)
            ::shutdown(m_listenFd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_listenFd, m_clientFd})
            if (fd >= 0)
                ::close(fd);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        m_clientFd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_clientFd < 0)
            return;
        testsupport::sendAll(m_clientFd, m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
        if (m_then == Then::Close) {
            ::close(m_clientFd);
            m_clientFd = -1;
        }
    }

    QByteArray m_bytes;
    Then m_then;
    int m_listenFd = -1;
    int m_clientFd = -1;
    int m_port = 0;
    std::thread m_thread;
};

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(TcpConnectionTest, AConnectThatHangsIsGivenUpAfterItsBoundAndTriedAgain)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    TcpRelay relay(server.port());
    ASSERT_TRUE(relay.isListening());
    ASSERT_TRUE(relay.holdConnects());
    QtMessageCapture messages;

    Rig rig;
    rig.connection.tcp_send("hello;");
    rig.connection.tcp_connect(kLoopback, static_cast<unsigned int>(relay.port()));
    const int bound = intervalsIn(wirekit::tuning::kConnectTimeoutMs);
    for (int interval = 1; interval < bound; ++interval) {
        rig.clock->tick();
        EXPECT_EQ(rig.connection.state(), QAbstractSocket::ConnectingState) << interval;
    }
    EXPECT_EQ(rig.attempts.count(), 1);
    const QString givenUp = QStringLiteral("the connect to 127.0.0.1:%1 did not complete within 10000 ms: it is given "
                                           "up and tried again")
                                .arg(relay.port());
    EXPECT_FALSE(messages.contains(givenUp));
    // The interval that passes the bound gives the attempt up and starts the next.
    rig.clock->tick();
    EXPECT_EQ(rig.attempts.count(), 2);
    EXPECT_EQ(rig.connection.state(), QAbstractSocket::ConnectingState);
    EXPECT_TRUE(messages.contains(givenUp));
    EXPECT_EQ(rig.connection.queuedPacketCount(), 1);

    // The server answers again: the next attempt makes the link (unless the
    // held one's handshake got through first), and what waited leaves.
    relay.releaseConnects();
    for (int interval = 0; interval < bound && !rig.connection.tcp_isConnected(); ++interval)
        rig.clock->tick();
    ASSERT_TRUE(waitFor([&] { return rig.connection.tcp_isConnected(); }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return server.received() == "hello;"; }, kWaitMs)) << server.received().constData();
}

// A receiver that frames its messages (here each ends with ';') says after
// every read how much it holds of one not finished. A message begun and not
// finished within the message time-out is a stalled link: closed and made
// again on the schedule. Bytes that only continue it keep its start; one
// begun after another ended has a time of its own; a quiet link, with no
// message begun, is never judged.
TEST(TcpConnectionTest, AMessageBegunAndNotFinishedWithinItsTimeOutIsAStalledLinkMadeAgain)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    QtMessageCapture messages;
    Rig rig;
    const int boundIntervals = 3;
    rig.connection.tcp_setMessageTimeout(boundIntervals * wirekit::tuning::kReconnectDelayMs);
    QByteArray arrived;
    QObject::connect(&rig.connection, &TcpConnection::dataArrived, [&](const QByteArray& data) {
        arrived += data;
        rig.connection.tcp_setUnfinishedBytes(arrived.size() - (arrived.lastIndexOf(';') + 1));
    });
    rig.connection.tcp_connect(kLoopback, server.port());
    ASSERT_TRUE(waitFor([&] { return rig.connection.tcp_isConnected(); }, kWaitMs));
    EXPECT_TRUE(rig.clock->isRunning());
    const auto send = [&](const char* bytes) {
        const qsizetype before = arrived.size();
        server.sendToClients(bytes);
        return waitFor([&] { return arrived.size() == before + qsizetype(qstrlen(bytes)); }, kWaitMs);
    };

    // Quiet, with no message begun, for as long as one likes.
    for (int interval = 0; interval < 100; ++interval)
        rig.clock->tick();
    EXPECT_TRUE(rig.connection.tcp_isConnected());

    // "two" begins, and is finished within its time; "three" then begins
    // its own time, which more of it does not start again.
    ASSERT_TRUE(send("one;tw"));
    for (int interval = 0; interval < boundIntervals; ++interval)
        rig.clock->tick();
    ASSERT_TRUE(send("o;thr"));
    for (int interval = 0; interval < boundIntervals; ++interval)
        rig.clock->tick();
    ASSERT_TRUE(send("ee"));
    EXPECT_TRUE(rig.connection.tcp_isConnected());
    EXPECT_FALSE(messages.contains(QStringLiteral("taken for stalled")));

    // One interval more than its time: stalled, closed, made again at the next.
    rig.clock->tick();
    EXPECT_FALSE(rig.connection.tcp_isConnected());
    EXPECT_TRUE(messages.contains(QStringLiteral("a message from 127.0.0.1:%1 begun at byte 8 of the link was not "
                                                 "finished within 4500 ms: the link is taken for stalled, closed "
                                                 "and made again")
                                      .arg(server.port())))
        << messages.messages().join('\n').toStdString();
    EXPECT_TRUE(rig.clock->isRunning());
    rig.clock->tick();
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 2 && rig.connection.tcp_isConnected(); }, kWaitMs));

    // On the new link nothing is unfinished until a message begins; without
    // a time-out none is judged.
    arrived.clear();
    for (int interval = 0; interval < 2 * boundIntervals; ++interval)
        rig.clock->tick();
    EXPECT_TRUE(rig.connection.tcp_isConnected());
    ASSERT_TRUE(send("unfinished"));
    rig.connection.tcp_setMessageTimeout(0);
    for (int interval = 0; interval < 100; ++interval)
        rig.clock->tick();
    EXPECT_TRUE(rig.connection.tcp_isConnected());
    EXPECT_EQ(server.acceptedCount(), 2);
}

// A host whose first address is IPv6 on a route where packets vanish, and
// whose second is 127.0.0.1: the addresses are raced, so the link is made
// through the second at once, and so again after a drop, each time without
// waiting for the dead address's connect.
TEST(TcpConnectionTest, AHostWhoseFirstAddressHangsIsReachedAtOnceThroughTheNextOneAndAgainAfterADrop)
{
    std::string whyNot;
    if (!testsupport::inPrivateNetwork(&whyNot))
        VELVANE_RIG_UNAVAILABLE(whyNot);
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    testsupport::HangingIpv6Port hang(server.port());
    ASSERT_TRUE(hang.isHanging());
    Rig rig;
    rig.connection.tcp_send("hello;");
    QElapsedTimer clock;
    clock.start();
    rig.connection.tcp_connect(QString::fromLatin1(testsupport::kDualStackHost), server.port());
    ASSERT_TRUE(waitFor([&] { return rig.connection.tcp_isConnected(); }, kConnectWithinMs));
    const qint64 firstMs = clock.elapsed();
    EXPECT_EQ(rig.connection.peerAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(rig.connection.peerName(), QString::fromLatin1(testsupport::kDualStackHost));
    ASSERT_TRUE(waitFor([&] { return server.received() == "hello;"; }, kWaitMs));

    server.dropClients();
    ASSERT_TRUE(waitFor([&] { return !rig.connection.tcp_isConnected(); }, kWaitMs));
    clock.restart();
    rig.clock->tick();
    ASSERT_TRUE(waitFor([&] { return server.acceptedCount() == 2 && rig.connection.tcp_isConnected(); },
                        kConnectWithinMs));
    const qint64 againMs = clock.elapsed();
    EXPECT_EQ(rig.attempts.count(), 2);
    ::testing::Test::RecordProperty("connect_ms", static_cast<int>(firstMs));
    ::testing::Test::RecordProperty("reconnect_ms", static_cast<int>(againMs));
    std::printf("dead IPv6 first: connect %lld ms, reconnect %lld ms\n", static_cast<long long>(firstMs),
                static_cast<long long>(againMs));
}

// A peer that writes faster than the thread reads: each turn of the event
// loop hands on a bounded share, no more than the read rate allows, the
// socket holds a bounded amount, and every byte comes through in order.
TEST(TcpConnectionTest, AFloodIsHandedOnInBoundedSharesAndAtABoundedRate)
{
    const QByteArray flood = patternBytes(2 * 1024 * 1024 + 5);
    WritingServer server(flood, WritingServer::Then::Hold);
    ASSERT_NE(server.port(), 0);
    TcpConnection connection;
    QByteArray arrived;
    qint64 sinceBeat = 0;
    qint64 mostBetweenBeats = 0;
    qint64 mostBuffered = 0;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, qint64>> shares;  // when (ms), how many bytes
    QObject::connect(&connection, &TcpConnection::dataArrived, [&](const QByteArray& data) {
        arrived += data;
        shares.emplace_back(clock.elapsed(), data.size());
        sinceBeat += data.size();
        mostBetweenBeats = std::max(mostBetweenBeats, sinceBeat);
        mostBuffered = std::max(mostBuffered, connection.bytesAvailable());
    });
    // Another turn of the event loop: a timer that runs whenever it can.
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { sinceBeat = 0; });
    heartbeat.start();
    connection.tcp_connect(kLoopback, static_cast<unsigned int>(server.port()));
    ASSERT_TRUE(waitFor([&] { return arrived.size() >= flood.size(); }, 60000)) << arrived.size();
    EXPECT_TRUE(arrived == flood);
    // One share from the socket's signal and one from the turn asked for.
    EXPECT_LE(mostBetweenBeats, 2 * wirekit::tuning::kMaxReadBytesPerTurn);
    EXPECT_LE(mostBuffered, wirekit::tuning::kMaxBufferedReadBytes);
    // Any window as long as the rate's holds at most two of its windows'
    // worth (it may straddle two); a slow machine only reads less.
    const qint64 windowMs = wirekit::tuning::kReadRateWindowMs;
    const qint64 windowBytes = wirekit::tuning::kMaxReadBytesPerSecond * windowMs / 1000;
    qint64 mostInAWindow = 0;
    for (size_t first = 0, last = 0, inWindow = 0; last < shares.size(); ++last) {
        inWindow += static_cast<size_t>(shares[last].second);
        while (shares[last].first - shares[first].first >= windowMs)
            inWindow -= static_cast<size_t>(shares[first++].second);
        mostInAWindow = std::max(mostInAWindow, static_cast<qint64>(inWindow));
    }
    EXPECT_LE(mostInAWindow, 2 * windowBytes);
}

// What the peer wrote before it closed arrives before the close does.
TEST(TcpConnectionTest, WhatThePeerSentBeforeItsCloseIsHandedOnFirst)
{
    // More than the socket buffers, so its close comes with bytes unread.
    const QByteArray lastWords = patternBytes(wirekit::tuning::kMaxBufferedReadBytes * 3 + 17);
    WritingServer server(lastWords, WritingServer::Then::Close);
    ASSERT_NE(server.port(), 0);
    Rig rig;
    QByteArray arrived;
    qsizetype atClose = -1;
    QObject::connect(&rig.connection, &TcpConnection::dataArrived, [&](const QByteArray& data) { arrived += data; });
    QObject::connect(&rig.connection, &QAbstractSocket::disconnected, [&] { atClose = arrived.size(); });
    rig.connection.tcp_connect(kLoopback, static_cast<unsigned int>(server.port()));
    ASSERT_TRUE(waitFor([&] { return atClose >= 0; }, 60000)) << arrived.size();
    EXPECT_EQ(atClose, lastWords.size());
    EXPECT_TRUE(arrived == lastWords);
}

} // namespace
