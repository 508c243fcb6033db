// The reconnecting TCP connection judged by the kernel, in real time: the
// link's own clock and the kernel's own keep-alive and user time-out,
// nothing shortened, so it runs for about two minutes (a CTest entry of its
// own). Nothing is sent on either link: only the kernel's probes test them.

#include "tcpconnection.h"

#include "qtwait.h"
#include "tcprelay.h"
#include "tcptestserver.h"
#include "wirekittuning.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

using testsupport::TcpRelay;
using testsupport::TcpTestServer;
using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 8000;
const QString kLoopback = QStringLiteral("127.0.0.1");

// A link on which nothing is sent is probed once it was idle for the
// keep-alive time, and dropped once the probes went unanswered for the user
// time-out; with a margin for a loaded machine.
constexpr int kNoticedWithinMs =
    static_cast<int>(wirekit::tuning::kTcpUserTimeoutMs) + wirekit::tuning::kTcpKeepAliveIdleS * 1000 + 60000;

// A peer whose end of the link vanishes (a relay that answers nothing more,
// not even TCP's acknowledgements) is noticed by the kernel and the link is
// made again; a peer that is alive and silent keeps its one link.
TEST(TcpTransportTest, APeerThatVanishesIsLeftForANewLinkWhileASilentOneIsKept)
{
    TcpTestServer server;
    ASSERT_TRUE(server.listen());
    TcpRelay relay(server.port());
    ASSERT_TRUE(relay.isListening());
    TcpConnection silent;
    TcpConnection vanishing;
    int silentLinks = 0;
    int vanishingLinks = 0;
    QObject::connect(&silent, &QAbstractSocket::connected, [&] { ++silentLinks; });
    QObject::connect(&vanishing, &QAbstractSocket::connected, [&] { ++vanishingLinks; });
    QStringList errors;
    QObject::connect(&vanishing, &QAbstractSocket::errorOccurred, [&] { errors << vanishing.errorString(); });
    silent.tcp_connect(kLoopback, server.port());
    vanishing.tcp_connect(kLoopback, static_cast<unsigned int>(relay.port()));
    ASSERT_TRUE(waitFor([&] { return silent.tcp_isConnected() && vanishing.tcp_isConnected(); }, kWaitMs));

    ASSERT_TRUE(relay.vanishLinks());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitFor([&] { return vanishingLinks == 2 && vanishing.tcp_isConnected(); }, kNoticedWithinMs))
        << "errors: " << errors.join("; ").toStdString();
    const qint64 noticedMs = clock.elapsed();
    EXPECT_FALSE(errors.filter(QStringLiteral("timed out")).isEmpty()) << errors.join("; ").toStdString();
    // Not before the kernel could have judged it.
    EXPECT_GE(noticedMs, wirekit::tuning::kTcpKeepAliveIdleS * 1000);

    EXPECT_EQ(silentLinks, 1);
    EXPECT_TRUE(silent.tcp_isConnected());
    RecordProperty("vanished_to_link_ms", static_cast<int>(noticedMs));
    std::printf("vanished peer: a new link after %lld ms\n", static_cast<long long>(noticedMs));
}

} // namespace
