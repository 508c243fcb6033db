// The chat link against the fake platform's chat server, which answers only
// what the protocol makes it answer (a login, a relayed line; never a
// keep-alive): one that sends half a frame and then hangs, a quiet room, one
// whose connects hang (a relay that holds them), and one whose host name
// gives first an IPv6 address on a dead route (in the private network of the
// test). The link's clock is ticked by the tests; each interval stands for
// 1500 ms.

#include "sessionfixture.h"

#include "endpointsettings.h"
#include "protocoltuning.h"
#include "tcpconnection.h"
#include "wirekittuning.h"

#include "dualstackhost.h"
#include "qtmessagecapture.h"
#include "qtwait.h"
#include "rigskip.h"
#include "scriptedreconnectclock.h"
#include "tcprelay.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using sessiontest::kWaitMs;
using testsupport::QtMessageCapture;
using testsupport::ScriptedReconnectClock;
using testsupport::waitFor;

// Intervals of the link's clock in a time, rounded up.
int intervalsIn(int ms)
{
    return (ms + wirekit::tuning::kReconnectDelayMs - 1) / wirekit::tuning::kReconnectDelayMs;
}

class ChatLinkTest : public sessiontest::SessionFixture {
protected:
    std::unique_ptr<ReconnectClock> makeChatLinkClock() override
    {
        auto clock = std::make_unique<ScriptedReconnectClock>();
        m_clock = clock.get();
        return clock;
    }

    void SetUp() override
    {
        SessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        QObject::connect(serverCommu->danmuConnection(), &TcpConnection::dataArrived,
                         [this](const QByteArray& data) { m_arrived += data; });
    }

    TcpConnection* link() { return serverCommu->danmuConnection(); }
    // Intervals pass with the event loop held, so nothing can arrive between
    // them: `count` intervals of silence.
    void passIntervals(int count)
    {
        for (int i = 0; i < count; ++i)
            m_clock->tick();
    }
    int accepted() { return fake().chatState().value("accepted").toInt(); }
    // The session's chat server at host:port from now on.
    void useChatEndpoint(const std::string& host, int port)
    {
        fake().writeClientConfig(m_install.path(), host, static_cast<unsigned short>(port));
        resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
    }

    ScriptedReconnectClock* m_clock = nullptr;  // owned by the link
    QByteArray m_arrived;
};

QJsonObject chatLine(const char* content)
{
    return {{"statusCode", "2000900"},
            {"data", QJsonObject{{"msgType", 3}, {"roomId", 777}, {"uid", 2002}, {"nickname", "viewer"},
                                 {"content", content}}}};
}

// After the chat login is acknowledged the server sends the start of a frame
// and then hangs. The link is taken for stalled once the frame has waited
// for its bound, made again on the schedule, and the chat goes on; the half
// frame is forgotten.
TEST_F(ChatLinkTest, HalfAFrameAndThenSilenceIsAStalledLinkThatIsMadeAgain)
{
    joinChat();
    QStringList shown;
    QObject::connect(serverEvent.get(), &ServerEvent::sigChatMessageNotice,
                     [&](quint32, quint32, const QString&, const QString& content) { shown << content; });
    QtMessageCapture messages;
    const QByteArray half = QByteArray::fromHex("c000000000647b227374");  // 100 bytes announced, 4 sent
    ASSERT_TRUE(fake().command({{"cmd", "chat_stall"}, {"raw_hex", QJsonArray{QString::fromLatin1(half.toHex())}}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return m_arrived.endsWith(half); }, kWaitMs));

    const int boundIntervals = intervalsIn(protocol::tuning::kChatFrameTimeoutMs);
    passIntervals(boundIntervals);
    EXPECT_TRUE(link()->tcp_isConnected());
    EXPECT_TRUE(dataCenter->isDanMuLogined());
    passIntervals(1);
    EXPECT_FALSE(link()->tcp_isConnected());
    EXPECT_EQ(dataCenter->danMuLoginState(), 0);
    const QStringList stalled = messages.messages().filter(QStringLiteral("the link is taken for stalled"));
    ASSERT_EQ(stalled.size(), 1) << messages.messages().join('\n').toStdString();
    EXPECT_TRUE(stalled[0].contains(QStringLiteral("a message from 127.0.0.1:%1 begun at byte %2 of the link was not "
                                                   "finished within 30000 ms")
                                        .arg(fake().chatPort())
                                        .arg(m_arrived.size() - half.size())))
        << stalled[0].toStdString();

    // The next interval makes the link again: a new login, and a whole line
    // is read as it came. 33 s of the link's time from the stall.
    passIntervals(1);
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
    EXPECT_EQ(accepted(), 2);
    ASSERT_TRUE(fake().chatPush({chatLine("after the stall")}, "separate"));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }, kWaitMs));
    EXPECT_EQ(shown, QStringList{"after the stall"});
}

// A quiet room: after its acknowledgement the server sends nothing at all
// for 200 s of the link's time while the keep-alives go out unanswered, as
// the protocol has them. The link stays, on its first connection.
TEST_F(ChatLinkTest, AQuietRoomWhoseServerNeverAnswersStaysConnected)
{
    joinChat();
    const QByteArray acknowledged = m_arrived;
    QtMessageCapture messages;
    const int rounds = 10;
    const int intervalsPerRound = intervalsIn(200000) / rounds + 1;
    for (int round = 0; round < rounds; ++round) {
        // A keep-alive leaves (every 150 ms here) and reaches the server...
        const qsizetype keepAlives = chatFrames(4).size();
        ASSERT_TRUE(waitFor([&] { return chatFrames(4).size() > keepAlives; }, kWaitMs)) << round;
        // ...and then nothing comes for a tenth of the time.
        passIntervals(intervalsPerRound);
        ASSERT_TRUE(link()->tcp_isConnected()) << round;
    }
    EXPECT_TRUE(dataCenter->isDanMuLogined());
    EXPECT_EQ(accepted(), 1);
    EXPECT_EQ(m_arrived, acknowledged);
    EXPECT_TRUE(messages.messages().filter(QStringLiteral("taken for")).isEmpty())
        << messages.messages().join('\n').toStdString();
}

// The chat server's connects hang (the relay in front of it holds them):
// each attempt is given up after its bound and tried again, and once the
// server answers the chat logs in.
TEST_F(ChatLinkTest, AConnectThatHangsIsTriedAgainUntilTheServerAnswers)
{
    testsupport::TcpRelay relay(fake().chatPort());
    ASSERT_TRUE(relay.isListening());
    useChatEndpoint("127.0.0.1", relay.port());
    ASSERT_TRUE(relay.holdConnects());
    QtMessageCapture messages;

    logIn();
    serverCommu->reqAnchorInfo(dataCenter->userInfo().uid);
    ASSERT_TRUE(waitFor([&] { return link()->state() == QAbstractSocket::ConnectingState; }, kWaitMs));
    const int bound = intervalsIn(wirekit::tuning::kConnectTimeoutMs);
    const QString givenUp = QStringLiteral("the connect to 127.0.0.1:%1 did not complete within 10000 ms").arg(relay.port());
    for (int attempt = 1; attempt <= 3; ++attempt) {
        passIntervals(bound - 1);
        EXPECT_EQ(link()->state(), QAbstractSocket::ConnectingState);
        EXPECT_EQ(messages.messages().filter(givenUp).size(), attempt - 1);
        passIntervals(1);
        EXPECT_EQ(messages.messages().filter(givenUp).size(), attempt);
    }
    EXPECT_EQ(accepted(), 0);

    relay.releaseConnects();
    for (int interval = 0; interval < bound && !link()->tcp_isConnected(); ++interval)
        passIntervals(1);
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
    EXPECT_EQ(accepted(), 1);
}

// The chat server's host name gives first an IPv6 address on a route where
// packets vanish, then 127.0.0.1. The chat logs in within 5 s, and after
// the link is lost it logs in again as fast: no connect waits on the dead
// address for its bound.
TEST_F(ChatLinkTest, AChatServerWhoseFirstAddressHangsIsReachedWithin5sAndAgainAfterALoss)
{
    std::string whyNot;
    if (!testsupport::inPrivateNetwork(&whyNot))
        VELVANE_RIG_UNAVAILABLE(whyNot);
    testsupport::HangingIpv6Port hang(fake().chatPort());
    ASSERT_TRUE(hang.isHanging());
    useChatEndpoint(testsupport::kDualStackHost, fake().chatPort());
    constexpr int kLoginWithinMs = 5000;

    logIn();
    QElapsedTimer clock;
    clock.start();
    serverCommu->reqAnchorInfo(dataCenter->userInfo().uid);
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kLoginWithinMs));
    const qint64 firstMs = clock.elapsed();
    EXPECT_EQ(link()->peerAddress(), QHostAddress(QHostAddress::LocalHost));

    ASSERT_TRUE(fake().chatDrop());
    ASSERT_TRUE(waitFor([&] { return !link()->tcp_isConnected(); }, kWaitMs));
    clock.restart();
    passIntervals(1);
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined() && accepted() == 2; }, kLoginWithinMs));
    const qint64 againMs = clock.elapsed();
    RecordProperty("chat_login_ms", static_cast<int>(firstMs));
    RecordProperty("chat_login_again_ms", static_cast<int>(againMs));
    std::printf("dead IPv6 first: chat login %lld ms, again after a loss %lld ms\n", static_cast<long long>(firstMs),
                static_cast<long long>(againMs));
}

} // namespace
