// The chat link is alive only while something comes back, against the fake
// platform's chat server: one that sends half a frame and then hangs, one
// whose connects hang (a relay that holds them), and a quiet room whose
// keep-alives are answered. The link's clock is ticked by the tests; each
// interval stands for 1500 ms.

#include "sessionfixture.h"

#include "endpointsettings.h"
#include "tcpconnection.h"
#include "wirekittuning.h"

#include "qtmessagecapture.h"
#include "qtwait.h"
#include "scriptedreconnectclock.h"
#include "tcprelay.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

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

const int kIdleIntervals = intervalsIn(session::tuning::kDanMuLinkIdleMs);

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
// and then hangs. The link is taken for dead once nothing came for three
// keep-alive periods, made again on the schedule, and the chat goes on; the
// half frame is forgotten.
TEST_F(ChatLinkTest, HalfAFrameAndThenSilenceIsADeadLinkThatIsMadeAgain)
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

    passIntervals(kIdleIntervals);
    EXPECT_TRUE(link()->tcp_isConnected());
    EXPECT_TRUE(dataCenter->isDanMuLogined());
    passIntervals(1);
    EXPECT_FALSE(link()->tcp_isConnected());
    EXPECT_EQ(dataCenter->danMuLoginState(), 0);
    const QStringList dead = messages.messages().filter(QStringLiteral("the link is taken for dead"));
    ASSERT_EQ(dead.size(), 1) << messages.messages().join('\n').toStdString();
    EXPECT_TRUE(dead[0].contains(QStringLiteral("nothing arrived from 127.0.0.1:%1 for 90000 ms")
                                     .arg(fake().chatPort())))
        << dead[0].toStdString();

    // The next interval makes the link again: a new login, and a whole line
    // is read as it came.
    passIntervals(1);
    ASSERT_TRUE(waitFor([&] { return dataCenter->isDanMuLogined(); }, kWaitMs));
    EXPECT_EQ(accepted(), 2);
    ASSERT_TRUE(fake().chatPush({chatLine("after the stall")}, "separate"));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }, kWaitMs));
    EXPECT_EQ(shown, QStringList{"after the stall"});
}

// A busy quiet room: no chat for a long time, but every keep-alive is
// answered, so the link is never judged, however long the quiet lasts.
TEST_F(ChatLinkTest, AQuietRoomWhoseKeepAlivesAreAnsweredStaysConnected)
{
    joinChat();
    QtMessageCapture messages;
    for (int period = 0; period < 5; ++period) {
        // A keep-alive answer comes (the keep-alives here go out every 150 ms)...
        const qsizetype before = m_arrived.size();
        ASSERT_TRUE(waitFor([&] { return m_arrived.size() > before; }, kWaitMs));
        // ...and then nothing for as long as a link may stay quiet.
        passIntervals(kIdleIntervals);
        ASSERT_TRUE(link()->tcp_isConnected()) << period;
    }
    EXPECT_TRUE(dataCenter->isDanMuLogined());
    EXPECT_EQ(accepted(), 1);
    EXPECT_FALSE(messages.contains(QStringLiteral("the link is taken for dead")));
}

// The chat server's connects hang (the relay in front of it holds them):
// each attempt is given up after its bound and tried again, and once the
// server answers the chat logs in.
TEST_F(ChatLinkTest, AConnectThatHangsIsTriedAgainUntilTheServerAnswers)
{
    testsupport::TcpRelay relay(fake().chatPort());
    ASSERT_TRUE(relay.isListening());
    const std::string api = "127.0.0.1:" + std::to_string(fake().apiPort());
    const std::string chat = "127.0.0.1:" + std::to_string(relay.port());
    testsupport::writeFile(m_install.file("config.ini"), "[Url]\nurl_livetavix=" + api + "|" + api
                                                              + "\nurl_chattavix=" + chat + "|" + chat
                                                              + "\nurl_accountlogin=" + api + "|" + api + "\n");
    resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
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

} // namespace
