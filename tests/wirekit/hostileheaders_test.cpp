// Both pools against replies whose headers never end or break every bound,
// plain and over TLS: the worker gives such a reply up, lets its connection
// go for good (the server sees it closed), and serves the next request over
// a fresh one.

#include "httpconnection.h"
#include "httprequestdelegate.h"
#include "httpsconnection.h"
#include "httpsrequestdelegate.h"
#include "outcome.h"

#include "hostilehttpserver.h"
#include "qtwait.h"
#include "testcertificates.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using testsupport::HostileHttpServer;
using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 20000;
// Longer than any bound the server breaks takes to be seen: a reply given up
// before this was given up for what it sent.
constexpr int kLongTimeoutMs = 20000;

template <typename Delegate>
Delegate* makeDelegate(const std::string& url, Outcome& outcome)
{
    auto* delegate = new Delegate;
    delegate->setUrl(QString::fromStdString(url));
    delegate->setForcePost(true);
    delegate->setPostData("login=1");
    watch(delegate, outcome);
    return delegate;
}

struct HostileCase {
    const char* name;
    const char* path;
    int timeoutMs;
    const char* error;  // nullptr: the reply is within its bounds and succeeds
};

const HostileCase kCases[] = {
    {"header lines for ever", "/endless-headers/login", kLongTimeoutMs, "reply header too large"},
    {"a status line for ever", "/endless-status/login", kLongTimeoutMs, "reply header too large"},
    {"one header line over the bound", "/long-header/70000/login", kLongTimeoutMs, "reply header too large"},
    {"header lines for ever, slowly", "/slow-headers/login", 1500, "time-out"},
    {"one long header line within the bound", "/long-header/60000/login", kLongTimeoutMs, nullptr},
    {"many header lines within the bound", "/many-headers/2000/login", kLongTimeoutMs, nullptr},
};

// One case on a pool of one worker: the hostile reply, then the next
// request, which must be served over a connection of its own.
template <typename Pool, typename Delegate>
void runCase(HostileHttpServer& server, const HostileCase& c)
{
    SCOPED_TRACE(c.name);
    Pool pool(nullptr, 1);
    pool.setRequestTimeoutMs(c.timeoutMs);
    const int connectionsBefore = server.acceptedConnections();
    Outcome hostile, next;
    QElapsedTimer clock;
    clock.start();
    pool.request(makeDelegate<Delegate>(server.url(c.path), hostile));
    ASSERT_TRUE(waitFor([&] { return hostile.calls == 1; }, kWaitMs));
    const qint64 hostileMs = clock.elapsed();
    if (c.error) {
        EXPECT_FALSE(hostile.ok);
        EXPECT_EQ(hostile.error.toStdString(), c.error);
    } else {
        EXPECT_TRUE(hostile.ok) << hostile.error.toStdString();
    }

    clock.restart();
    pool.request(makeDelegate<Delegate>(server.url("/ok/next"), next));
    ASSERT_TRUE(waitFor([&] { return next.calls == 1; }, kWaitMs));
    std::printf("%s: given up after %lld ms, the next request answered after %lld ms\n", c.name,
                static_cast<long long>(hostileMs), static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(next.ok) << next.error.toStdString();
    EXPECT_EQ(next.body, "fine /ok/next");
    // The hostile connection is closed: the server stops sending on it.
    EXPECT_TRUE(waitFor([&] { return server.streamingAnswers() == 0; }, kWaitMs)) << server.streamingAnswers();
    if (c.error) {
        EXPECT_EQ(server.acceptedConnections() - connectionsBefore, 2);
    }
}

class HostileHeadersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.lastError(); }
    HostileHttpServer server;
};

TEST_F(HostileHeadersTest, TheWorkerGivesUpABrokenReplyAndServesTheNextRequest)
{
    for (const HostileCase& c : kCases)
        runCase<HttpConnection, HttpRequestDelegate>(server, c);
}

TEST_F(HostileHeadersTest, AKeptConnectionCarriesTheNextRequestAndAStaleOneIsReplaced)
{
    HttpConnection pool(nullptr, 1);
    Outcomes outcomes(3);
    // Kept alive between two requests to the same server.
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/ok/first"), outcomes[0]));
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/drop-next/second"), outcomes[1]));
    ASSERT_TRUE(waitFor([&] { return outcomes[1].calls == 1; }, kWaitMs));
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_TRUE(outcomes[1].ok);
    EXPECT_EQ(server.acceptedConnections(), 1);

    // The server drops the kept connection as the next request comes: it is
    // sent once more, over a fresh connection, and answered there.
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/ok/third"), outcomes[2]));
    ASSERT_TRUE(waitFor([&] { return outcomes[2].calls == 1; }, kWaitMs));
    EXPECT_TRUE(outcomes[2].ok) << outcomes[2].error.toStdString();
    EXPECT_EQ(outcomes[2].body, "fine /ok/third");
    EXPECT_EQ(server.requestCount("/ok/third"), 2);
    EXPECT_EQ(server.acceptedConnections(), 2);
}

// The same server over TLS, with a certificate of a test authority that is
// trusted for the test's time.
class HostileTlsHeadersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        authority = std::make_unique<testsupport::TestCertificateAuthority>();
        ASSERT_TRUE(authority->isValid());
        identity = std::make_unique<testsupport::ServerIdentity>(
            authority->issueServerCertificate({QStringLiteral("IP:127.0.0.1")}));
        ASSERT_TRUE(identity->isValid());
    }
    static void TearDownTestSuite()
    {
        identity.reset();
        authority.reset();
    }
    void SetUp() override
    {
        trust = std::make_unique<testsupport::ScopedTrustedCertificates>(
            QList<QSslCertificate>{authority->certificate()});
        ASSERT_TRUE(server.start(identity->certificate.toPem().toStdString(), identity->key.toPem().toStdString()))
            << server.lastError();
    }
    void TearDown() override { trust.reset(); }

    static std::unique_ptr<testsupport::TestCertificateAuthority> authority;
    static std::unique_ptr<testsupport::ServerIdentity> identity;
    std::unique_ptr<testsupport::ScopedTrustedCertificates> trust;
    HostileHttpServer server;
};

std::unique_ptr<testsupport::TestCertificateAuthority> HostileTlsHeadersTest::authority;
std::unique_ptr<testsupport::ServerIdentity> HostileTlsHeadersTest::identity;

TEST_F(HostileTlsHeadersTest, BothPoolsGiveUpABrokenReplyAndServeTheNextRequest)
{
    for (const HostileCase& c : {kCases[0], kCases[2], kCases[3]}) {
        runCase<HttpsConnection, HttpsRequestDelegate>(server, c);
        runCase<HttpConnection, HttpRequestDelegate>(server, c);
    }
}

} // namespace
