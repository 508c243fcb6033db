// What the system gives every request, replaced in a private network: a
// name server that never answers (a request whose lookup hangs ends at its
// own time-out and is stopped at once, without the event loop waiting for
// the lookup to give up, seconds later), and the certificate authorities
// trusted without being named.

#include "httptransfer.h"

#include "dualstackhost.h"
#include "hangingnameserver.h"
#include "httptestserver.h"
#include "qtwait.h"
#include "rigskip.h"
#include "systemauthorities.h"
#include "testcertificates.h"
#include "testproxy.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using wirekit::HttpTransfer;
using wirekit::HttpTransferRequest;

namespace {

constexpr int kTimeoutMs = 1000;
// Far below the lookup's own time-out, far above a request's time-out.
constexpr qint64 kWithoutWaitingMs = testsupport::kHangingLookupSeconds * 1000 / 2;

HttpTransferRequest requestToUnknownName()
{
    HttpTransferRequest request;
    request.url = QUrl(QStringLiteral("http://lookup.test/api/login"));
    request.timeoutMs = kTimeoutMs;
    return request;
}

} // namespace

TEST(HungNameLookup, ARequestEndsAtItsTimeOutAndStopsAtOnce)
{
    std::string why;
    if (!testsupport::inPrivateNetwork(&why))
        VELVANE_RIG_UNAVAILABLE(why);
    testsupport::HangingNameServer dns;
    ASSERT_TRUE(dns.isHanging()) << dns.lastError();
    // The name is looked up here, not by a proxy of the environment.
    const testsupport::ScopedProxyEnvironment direct({});

    HttpTransfer timedOut;
    bool finished = false;
    QObject::connect(&timedOut, &HttpTransfer::finished, [&] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    timedOut.start(requestToUnknownName());
    ASSERT_TRUE(testsupport::waitFor([&] { return finished; }, 3 * kWithoutWaitingMs));
    EXPECT_LT(clock.elapsed(), kWithoutWaitingMs);
    EXPECT_EQ(timedOut.failure(), HttpTransfer::Failure::TimedOut);
    EXPECT_EQ(timedOut.failureText(), QStringLiteral("time-out"));

    HttpTransfer stopped;
    stopped.start(requestToUnknownName());
    testsupport::runEventsFor(kTimeoutMs / 4);  // the lookup is under way
    ASSERT_TRUE(stopped.isRunning());
    clock.restart();
    stopped.stop();
    EXPECT_LT(clock.elapsed(), kWithoutWaitingMs);
}

TEST(SystemAuthorities, ServersTheSystemTrustsAreVerifiedWithoutBeingNamed)
{
    std::string why;
    if (!testsupport::inPrivateNetwork(&why))
        VELVANE_RIG_UNAVAILABLE(why);
    testsupport::TestCertificateAuthority trusted(QStringLiteral("Velvane System CA"));
    testsupport::TestCertificateAuthority unknown(QStringLiteral("Velvane Unknown CA"));
    ASSERT_TRUE(trusted.isValid() && unknown.isValid());
    testsupport::ScopedSystemAuthorities system({trusted.certificate().toPem().toStdString()});
    ASSERT_TRUE(system.isInPlace()) << system.lastError();

    struct Case {
        const char* name;
        testsupport::TestCertificateAuthority* issuer;
        bool verified;
    };
    for (const Case& c : {Case{"issued by an authority of the system", &trusted, true},
                          Case{"issued by an unknown authority", &unknown, false}}) {
        SCOPED_TRACE(c.name);
        testsupport::HttpTestServer server(c.issuer->issueServerCertificate({QStringLiteral("IP:127.0.0.1")}));
        ASSERT_TRUE(server.listen());
        HttpTransfer transfer;
        bool finished = false;
        QObject::connect(&transfer, &HttpTransfer::finished, [&] { finished = true; });
        HttpTransferRequest request;
        request.url = QUrl(server.url(QStringLiteral("/secure")));
        transfer.start(request);
        ASSERT_TRUE(testsupport::waitFor([&] { return finished; }, kWithoutWaitingMs));
        EXPECT_EQ(transfer.succeeded(), c.verified) << transfer.failureText().toStdString();
        if (!c.verified) {
            EXPECT_EQ(transfer.failureText(), QStringLiteral("SslHandshakeFailedError"));
        }
    }
}
