// The chat link judged by its transport, in real time: the session's own
// keep-alive period, the link's own clock and the kernel's own time-outs,
// nothing shortened, so it runs for about two minutes (a CTest entry of its
// own). Two rooms side by side on the fake platform, whose chat server never
// answers a keep-alive: one reached through a relay whose end of the link
// then vanishes (it answers nothing more, not even TCP's acknowledgements),
// and a quiet one, whose server is alive and silent.

#include "sessionfixture.h"

#include "endpointsettings.h"
#include "tcpconnection.h"
#include "wirekittuning.h"

#include "qtmessagecapture.h"
#include "qtwait.h"
#include "tcprelay.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using sessiontest::kWaitMs;
using testsupport::waitFor;

// The vanished link is noticed once a keep-alive went unacknowledged for
// TCP's user time-out: within the time-out and one keep-alive period, with
// a margin for a loaded machine.
constexpr int kNoticedWithinMs = static_cast<int>(wirekit::tuning::kTcpUserTimeoutMs)
                                 + session::tuning::kDanMuKeepAliveMs + 60000;

// A second room beside the fixture's, wired as the application wires it.
struct Room {
    Room()
        : serverCommu(std::make_unique<ServerCommu>(&dataCenter)),
          serverEvent(std::make_unique<ServerEvent>(&dataCenter, serverCommu.get()))
    {
        serverCommu->init(serverEvent.get());
        serverEvent->initDanMuHandlers();
    }
    ~Room()
    {
        serverCommu.reset();
        serverEvent.reset();
    }
    bool joinChat()
    {
        serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
        if (!waitFor([&] { return dataCenter.isLogined(); }, kWaitMs))
            return false;
        serverCommu->reqAnchorInfo(dataCenter.userInfo().uid);
        return waitFor([&] { return dataCenter.isDanMuLogined(); }, kWaitMs);
    }

    DataCenter dataCenter;
    std::unique_ptr<ServerCommu> serverCommu;
    std::unique_ptr<ServerEvent> serverEvent;
};

class ChatLinkTransportTest : public sessiontest::SessionFixture {
protected:
    int keepAliveIntervalMs() const override { return session::tuning::kDanMuKeepAliveMs; }
};

// The vanished server's room logs in again on a new link once TCP's user
// time-out has dropped the old one; the quiet room keeps its one link all
// the while, though nothing came on it for longer than that.
TEST_F(ChatLinkTransportTest, AVanishedServerIsLeftForANewLinkWhileAQuietRoomKeepsItsOwn)
{
    Room quiet;
    ASSERT_TRUE(quiet.joinChat());
    QElapsedTimer quietFor;
    quietFor.start();
    int quietLinks = 1;
    int links = 0;
    QStringList errors;
    // The counting ends before what it counts.
    QObject watch;
    QObject::connect(quiet.serverCommu->danmuConnection(), &QAbstractSocket::connected, &watch, [&] { ++quietLinks; });

    testsupport::TcpRelay relay(fake().chatPort());
    ASSERT_TRUE(relay.isListening());
    fake().writeClientConfig(m_install.path(), "127.0.0.1", static_cast<unsigned short>(relay.port()));
    resetEndpointSettingsForTesting(QString::fromStdString(m_install.path()));
    TcpConnection* link = serverCommu->danmuConnection();
    QObject::connect(link, &QAbstractSocket::connected, &watch, [&] { ++links; });
    QObject::connect(link, &QAbstractSocket::errorOccurred, &watch, [&] { errors << link->errorString(); });
    joinChat();
    ASSERT_EQ(links, 1);
    testsupport::QtMessageCapture messages;

    ASSERT_TRUE(relay.vanishLinks());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitFor([&] { return links == 2 && dataCenter->isDanMuLogined(); }, kNoticedWithinMs))
        << "errors: " << errors.join("; ").toStdString();
    const qint64 noticedMs = clock.elapsed();
    EXPECT_FALSE(errors.filter(QStringLiteral("timed out")).isEmpty()) << errors.join("; ").toStdString();
    EXPECT_TRUE(messages.messages().filter(QStringLiteral("taken for")).isEmpty())
        << messages.messages().join('\n').toStdString();

    // The quiet room heard nothing for longer than the vanished link took.
    EXPECT_GT(quietFor.elapsed(), noticedMs);
    EXPECT_EQ(quietLinks, 1);
    EXPECT_TRUE(quiet.serverCommu->danmuConnection()->tcp_isConnected());
    EXPECT_TRUE(quiet.dataCenter.isDanMuLogined());
    RecordProperty("vanished_to_login_ms", static_cast<int>(noticedMs));
    std::printf("vanished chat server: logged in again after %lld ms; the quiet room was quiet for %lld ms\n",
                static_cast<long long>(noticedMs), static_cast<long long>(quietFor.elapsed()));
}

} // namespace
