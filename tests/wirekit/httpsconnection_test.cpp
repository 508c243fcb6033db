// Verified TLS: the HTTPS pool and https addresses in the plain pool, against
// a TLS server whose certificate comes from a test authority made here.

#include "httpconnection.h"
#include "httprequestdelegate.h"
#include "httpsconnection.h"
#include "httpsrequestdelegate.h"
#include "outcome.h"

#include "httptestserver.h"
#include "qtwait.h"
#include "testcertificates.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using testsupport::HttpAnswer;
using testsupport::HttpExchange;
using testsupport::HttpTestServer;
using testsupport::ScopedTrustedCertificates;
using testsupport::ServerIdentity;
using testsupport::TestCertificateAuthority;
using testsupport::waitFor;

namespace {

// Well above the 800 ms request time-out set in one test, so a hung request ends by itself within
// the wait.
constexpr int kWaitMs = 10000;

// One authority and two servers for the whole program: the certificate
// names the loopback address, or only a name that is not ours.
class TlsServers : public ::testing::Test {
protected:
    // The authority must exist first, as it issues both certificates. They differ in the names
    // they carry, not in the issuer, so a refusal of the second one can be put down to its name.
    static void SetUpTestSuite()
    {
        authority = std::make_unique<TestCertificateAuthority>();
        ASSERT_TRUE(authority->isValid());
        rightName = std::make_unique<ServerIdentity>(
            authority->issueServerCertificate({QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")}));
        wrongName = std::make_unique<ServerIdentity>(
            authority->issueServerCertificate({QStringLiteral("DNS:other.example")}));
        ASSERT_TRUE(rightName->isValid());
        ASSERT_TRUE(wrongName->isValid());
    }
    static void TearDownTestSuite()
    {
        rightName.reset();
        wrongName.reset();
        authority.reset();
    }

    // A new server for each test, so requests() starts empty and tests can check absolute counts.
    void SetUp() override
    {
        server = std::make_unique<HttpTestServer>(*rightName);
        ASSERT_TRUE(server->listen());
        // Echoes the method and target, so a test can tell from the body alone what was sent. The
        // 404 is chosen by path, the echo uses the target with its query.
        server->setHandler([](const HttpExchange& exchange) {
            HttpAnswer answer;
            answer.status = exchange.path() == "/missing" ? 404 : 200;
            answer.body = "secure " + exchange.method + " " + exchange.target;
            return answer;
        });
    }

    static std::unique_ptr<TestCertificateAuthority> authority;
    // Made once the application object exists.
    static std::unique_ptr<ServerIdentity> rightName;
    static std::unique_ptr<ServerIdentity> wrongName;
    std::unique_ptr<HttpTestServer> server;
};

std::unique_ptr<TestCertificateAuthority> TlsServers::authority;
std::unique_ptr<ServerIdentity> TlsServers::rightName;
std::unique_ptr<ServerIdentity> TlsServers::wrongName;

// Attaches the outcome before the delegate is handed to a pool, so no report can be missed. The
// outcome is held by reference and must stay in place while the delegate can still report.
HttpsRequestDelegate* httpsDelegate(const QString& url, Outcome& outcome)
{
    auto* delegate = new HttpsRequestDelegate;
    delegate->setUrl(url);
    watch(delegate, outcome);
    return delegate;
}

// Sends a GET and a POST through one pool and checks both the answers and what arrived at the
// server.
TEST_F(TlsServers, TrustedCertificateCarriesGetAndPost)
{
    ScopedTrustedCertificates trust({authority->certificate()});
    HttpsConnection connection;
    Outcome get, post;
    HttpsRequestDelegate* getDelegate = httpsDelegate(server->url(QStringLiteral("/info?id=3")), get);
    // Post data alone does not make this delegate send a POST; setForcePost does. The server's
    // view below confirms that the data is left out of the GET.
    getDelegate->setPostData("ignored");
    // Becomes null when the delegate is deleted, which shows further down that a finished delegate
    // does not outlive its request.
    QPointer<HttpsRequestDelegate> watched = getDelegate;
    connection.request(getDelegate);
    HttpsRequestDelegate* postDelegate = httpsDelegate(server->url(QStringLiteral("/submit")), post);
    postDelegate->setForcePost(true);
    postDelegate->setPostData("{\"k\":1}");
    postDelegate->setContentType(QStringLiteral("application/json"));
    connection.request(postDelegate);

    ASSERT_TRUE(waitFor([&] { return get.calls == 1 && post.calls == 1; }, kWaitMs));
    EXPECT_TRUE(get.ok);
    EXPECT_EQ(get.body, "secure GET /info?id=3");
    EXPECT_TRUE(post.ok);
    EXPECT_EQ(post.status, 200);
    EXPECT_TRUE(watched.isNull());

    ASSERT_EQ(server->requests().size(), 2);
    // The two requests may arrive in either order, so each is recognised by its method and not by
    // its position.
    for (const HttpExchange& exchange : server->requests()) {
        if (exchange.method == "GET") {
            EXPECT_TRUE(exchange.body.isEmpty());
            // A GET may leave the length out or give it as 0; any other value would announce a
            // body.
            EXPECT_FALSE(exchange.headers.contains("content-length") && exchange.headers.value("content-length") != "0");
        } else {
            EXPECT_EQ(exchange.body, "{\"k\":1}");
            EXPECT_EQ(exchange.headers.value("content-type"), "application/json");
            // The body {"k":1} is 7 bytes long.
            EXPECT_EQ(exchange.headers.value("content-length"), "7");
        }
    }
}

// Each case breaks one condition and keeps the other. The same request goes through both pools,
// since each must verify certificates by itself.
TEST_F(TlsServers, UntrustedOrMisnamedCertificateIsRefused)
{
    HttpTestServer misnamed(*wrongName);
    ASSERT_TRUE(misnamed.listen());
    struct Case {
        const char* name;
        bool trustAuthority;
        HttpTestServer* target;
    };
    // The first server has the right name but its authority is not trusted; the second has a
    // trusted authority but a certificate for other.example.
    const std::vector<Case> cases = {{"authority not trusted", false, server.get()},
                                     {"name does not match", true, &misnamed}};
    for (const Case& tls : cases) {
        SCOPED_TRACE(tls.name);
        // Stays empty in the first case. In the second it lasts until the end of the round, past
        // the wait for both outcomes.
        std::unique_ptr<ScopedTrustedCertificates> trust;
        if (tls.trustAuthority)
            trust = std::make_unique<ScopedTrustedCertificates>(QList<QSslCertificate>{authority->certificate()});
        HttpsConnection secure;
        HttpConnection plain;
        Outcome viaHttps, viaHttp;
        HttpsRequestDelegate* httpsRequest = httpsDelegate(tls.target->url(QStringLiteral("/login")), viaHttps);
        httpsRequest->setForcePost(true);
        httpsRequest->setPostData("password=hunter2");
        secure.request(httpsRequest);
        auto* httpRequest = new HttpRequestDelegate;
        httpRequest->setUrl(tls.target->url(QStringLiteral("/login")));
        httpRequest->setPostData("password=hunter2");
        watch(httpRequest, viaHttp);
        plain.request(httpRequest);

        // Waits for both pools, so neither request is still under way when the checks are made or
        // when the pools are destroyed.
        ASSERT_TRUE(waitFor([&] { return viaHttps.calls == 1 && viaHttp.calls == 1; }, kWaitMs));
        EXPECT_FALSE(viaHttps.ok);
        EXPECT_FALSE(viaHttp.ok);
        // A failed handshake is a transport failure: no status, but a reason.
        EXPECT_EQ(viaHttps.status, 0);
        EXPECT_TRUE(viaHttps.error.contains(QLatin1String("Ssl"))) << viaHttps.error.toStdString();
        EXPECT_TRUE(viaHttp.error.contains(QLatin1String("Ssl"))) << viaHttp.error.toStdString();
    }
    // Nothing got past a handshake.
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_TRUE(misnamed.requests().isEmpty());
}

// The scheme of the address is enough to make the plain pool use TLS. Here post data alone selects
// POST, unlike with the https delegate.
TEST_F(TlsServers, HttpsAddressInThePlainPoolGoesOverVerifiedTls)
{
    ScopedTrustedCertificates trust({authority->certificate()});
    HttpConnection connection;
    Outcome found, missing;
    auto* delegate = new HttpRequestDelegate;
    delegate->setUrl(server->url(QStringLiteral("/api?x=1")));
    delegate->setPostData("body");
    watch(delegate, found);
    connection.request(delegate);
    auto* missingDelegate = new HttpRequestDelegate;
    missingDelegate->setUrl(server->url(QStringLiteral("/missing")));
    watch(missingDelegate, missing);
    connection.request(missingDelegate);

    ASSERT_TRUE(waitFor([&] { return found.calls == 1 && missing.calls == 1; }, kWaitMs));
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.body, "secure POST /api?x=1");
    // An HTTP error counts as a failure too, but keeps its status, whereas a failed handshake
    // leaves 0.
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
}

// Three requests go through one pool in turn: one refused for its address, one that hangs, and one
// that must still succeed after both.
TEST_F(TlsServers, HttpsPoolRefusesClearTextAndHungServers)
{
    HttpTestServer clear;
    ASSERT_TRUE(clear.listen());
    HttpTestServer silent(*rightName);
    ASSERT_TRUE(silent.listen());
    // The TLS handshake succeeds and the request arrives, but no answer is sent, so what ends this
    // request is the pool's time-out.
    silent.setHandler([](const HttpExchange&) {
        HttpAnswer answer;
        answer.mode = HttpAnswer::Mode::Never;
        return answer;
    });
    ScopedTrustedCertificates trust({authority->certificate()});
    // With a limit of 1 the hung request holds up the one behind it. The last request can succeed
    // only if the time-out frees the place.
    HttpsConnection connection(nullptr, 1);
    connection.setRequestTimeoutMs(800);
    Outcome plainText, hung, after;
    connection.request(httpsDelegate(clear.url(QStringLiteral("/x")), plainText));
    // Even an address refused outright is not reported from inside request(); the report comes
    // later, once events run. Callers can rely on request() returning first.
    EXPECT_EQ(plainText.calls, 0);
    connection.request(httpsDelegate(silent.url(QStringLiteral("/hang")), hung));
    connection.request(httpsDelegate(server->url(QStringLiteral("/after")), after));

    // Waiting for the last request is enough, as the two before it have ended by then. The exact
    // counts below also catch a second report.
    ASSERT_TRUE(waitFor([&] { return after.calls == 1; }, kWaitMs));
    EXPECT_EQ(plainText.calls, 1);
    EXPECT_FALSE(plainText.ok);
    EXPECT_EQ(plainText.error, "unusable url");
    // The refusal comes before anything is sent: the clear-text server saw no request.
    EXPECT_TRUE(clear.requests().isEmpty());
    EXPECT_EQ(hung.calls, 1);
    EXPECT_FALSE(hung.ok);
    EXPECT_EQ(hung.error, "time-out");
    EXPECT_TRUE(after.ok);
    EXPECT_EQ(after.error, "");
}

// Destroys a pool with one request in flight and two waiting. All three delegates must be deleted,
// and none may report.
TEST_F(TlsServers, DestructionDropsEverythingWithoutDone)
{
    // Replaces the handler from SetUp, so the first request stays open until the pool is
    // destroyed.
    server->setHandler([](const HttpExchange&) {
        HttpAnswer answer;
        answer.mode = HttpAnswer::Mode::Never;
        return answer;
    });
    ScopedTrustedCertificates trust({authority->certificate()});
    // Declared outside the inner block, so the outcomes outlive the pool and would still record a
    // report made during or after its destruction.
    Outcomes outcomes(3);
    QList<QPointer<HttpsRequestDelegate>> delegates;
    {
        HttpsConnection connection(nullptr, 1);
        for (int i = 0; i < 3; ++i) {
            delegates.append(httpsDelegate(server->url(QStringLiteral("/held")), outcomes[i]));
            connection.request(delegates.last());
        }
        // One request at the server means one is in flight, while the limit of 1 keeps the other
        // two in the queue. Both states are then covered by the destruction.
        ASSERT_TRUE(waitFor([&] { return server->requests().size() == 1; }, kWaitMs));
    }
    // Gives deletions put off to the event loop, and any wrongly late report, time to happen
    // before the checks.
    testsupport::runEventsFor(100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(delegates[i].isNull());
        EXPECT_EQ(outcomes[i].calls, 0);
    }
}

TEST(HttpsRequestDelegateTest, DefaultsPortAndTaskIdsWrapToZero)
{
    HttpsRequestDelegate delegate;
    EXPECT_FALSE(delegate.isForcePost());
    EXPECT_EQ(delegate.contentType(), QStringLiteral("application/x-www-form-urlencoded"));
    delegate.setUrl(QStringLiteral("https://example.test/path?q=1"));
    // Without setPort the port reads as -1 made unsigned, even though the address has a scheme; it
    // is not filled in with the scheme's default.
    EXPECT_EQ(delegate.port(), static_cast<unsigned int>(-1));
    delegate.setPort(8443);
    EXPECT_EQ(delegate.port(), 8443u);
    // Setting the port also rewrites the address, putting it after the host and leaving path and
    // query as they were.
    EXPECT_EQ(delegate.url(), QStringLiteral("https://example.test:8443/path?q=1"));

    QString last = delegate.taskId();
    int made = 0;
    // Ids come from a counter shared by all delegates, so the start depends on how many were made
    // before. From id 5 it takes 9995 more to reach 10000. The bound on made ends the loop if that
    // id never comes.
    while (last != QLatin1String("10000") && made <= 10001) {
        HttpsRequestDelegate next;
        last = next.taskId();
        ++made;
    }
    ASSERT_EQ(last, QStringLiteral("10000"));
    // Must be the very next delegate made after id 10000, as each construction takes an id. The
    // one after it shows that counting goes on from 0 and does not stay there.
    HttpsRequestDelegate wrapped;
    EXPECT_EQ(wrapped.taskId(), QStringLiteral("0"));
    HttpsRequestDelegate again;
    EXPECT_EQ(again.taskId(), QStringLiteral("1"));
}

} // namespace
