// Both pools against replies whose headers or chunk lines never end or break
// every bound, plain and over TLS: the worker gives such a reply up, lets
// its connection go for good (the server sees it closed), and serves the
// next request over a fresh one. And kept connections that die or talk out
// of turn: a POST is never sent twice, an unasked reply never taken for an
// answer. The HTTPS pool's body bound against bodies without end.

#include "httpconnection.h"
#include "httprequestdelegate.h"
#include "httpsconnection.h"
#include "httpsrequestdelegate.h"
#include "outcome.h"
#include "wirekittuning.h"

#include "hostilehttpserver.h"
#include "qtwait.h"
#include "testcertificates.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using testsupport::HostileHttpServer;
using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 20000;
// Longer than any bound the server breaks takes to be seen: a reply given up
// before this was given up for what it sent.
constexpr int kLongTimeoutMs = 20000;

enum class Method { Get, Post };

template <typename Delegate>
Delegate* makeDelegate(const std::string& url, Outcome& outcome, Method method = Method::Post)
{
    auto* delegate = new Delegate;
    delegate->setUrl(QString::fromStdString(url));
    delegate->setForcePost(method == Method::Post);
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
    {"chunk extensions for ever", "/chunk-extensions/login", kLongTimeoutMs, "reply header too large"},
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

TEST_F(HostileHeadersTest, AKeptConnectionCarriesTheNextGetAndAStaleOneIsReplaced)
{
    HttpConnection pool(nullptr, 1);
    Outcomes outcomes(3);
    // Kept alive between two requests to the same server.
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/ok/first"), outcomes[0], Method::Get));
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/drop-next/second"), outcomes[1], Method::Get));
    ASSERT_TRUE(waitFor([&] { return outcomes[1].calls == 1; }, kWaitMs));
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_TRUE(outcomes[1].ok);
    EXPECT_EQ(server.acceptedConnections(), 1);

    // The server drops the kept connection as the next request comes: a GET
    // is sent once more, over a fresh connection, and answered there.
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/ok/third"), outcomes[2], Method::Get));
    ASSERT_TRUE(waitFor([&] { return outcomes[2].calls == 1; }, kWaitMs));
    EXPECT_TRUE(outcomes[2].ok) << outcomes[2].error.toStdString();
    EXPECT_EQ(outcomes[2].body, "fine /ok/third");
    EXPECT_EQ(server.requestCount("/ok/third"), 2);
    EXPECT_EQ(server.acceptedConnections(), 2);
}

// A kept connection is waiting when the POST comes; the server closes a
// connection right after it read a request from it, without an answer.
template <typename Pool, typename Delegate>
void checkPostSentOnce(HostileHttpServer& server)
{
    struct Case {
        const char* name;
        const char* kept;  // the GET that leaves a connection kept
        const char* post;
        const char* error;  // nullptr: answered
    };
    const Case cases[] = {
        {"the POST's connection dies after the server read it", "/ok/kept", "/read-then-drop/login",
         "RemoteHostClosedError"},
        {"the kept connection would die after the server read it", "/drop-next/kept", "/ok/login", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool(nullptr, 1);
        Outcome kept, post;
        pool.request(makeDelegate<Delegate>(server.url(c.kept), kept, Method::Get));
        ASSERT_TRUE(waitFor([&] { return kept.calls == 1; }, kWaitMs));
        ASSERT_TRUE(kept.ok) << kept.error.toStdString();
        const int connectionsBefore = server.acceptedConnections();
        const int postsBefore = server.requestCount(c.post);
        pool.request(makeDelegate<Delegate>(server.url(c.post), post));
        ASSERT_TRUE(waitFor([&] { return post.calls == 1; }, kWaitMs));
        EXPECT_EQ(post.ok, c.error == nullptr) << post.error.toStdString();
        if (c.error) {
            EXPECT_EQ(post.error.toStdString(), c.error);
            EXPECT_EQ(post.status, 0);
        }
        // The POST went over a connection of its own.
        EXPECT_EQ(server.acceptedConnections() - connectionsBefore, 1);
        EXPECT_EQ(server.requestCount(c.post) - postsBefore, 1);
    }
}

TEST_F(HostileHeadersTest, APostIsNeverSentTwice)
{
    checkPostSentOnce<HttpConnection, HttpRequestDelegate>(server);
}

TEST_F(HostileHeadersTest, AReplyNobodyAskedForIsNotTakenForTheNextAnswer)
{
    HttpConnection pool(nullptr, 1);
    Outcome first, next;
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/unasked/first"), first, Method::Get));
    ASSERT_TRUE(waitFor([&] { return first.calls == 1; }, kWaitMs));
    EXPECT_EQ(first.body, "fine /unasked/first");
    // The second reply has reached the idle connection.
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/unasked-sent") == 1; }, kWaitMs));
    pool.request(makeDelegate<HttpRequestDelegate>(server.url("/ok/next"), next, Method::Get));
    ASSERT_TRUE(waitFor([&] { return next.calls == 1; }, kWaitMs));
    EXPECT_TRUE(next.ok) << next.error.toStdString();
    EXPECT_EQ(next.body, "fine /ok/next");
    EXPECT_EQ(server.requestCount("/ok/next"), 1);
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
    for (const HostileCase& c : {kCases[0], kCases[2], kCases[3], kCases[4]}) {
        runCase<HttpsConnection, HttpsRequestDelegate>(server, c);
        runCase<HttpConnection, HttpRequestDelegate>(server, c);
    }
}

TEST_F(HostileTlsHeadersTest, APostIsNeverSentTwice)
{
    checkPostSentOnce<HttpsConnection, HttpsRequestDelegate>(server);
    checkPostSentOnce<HttpConnection, HttpRequestDelegate>(server);
}

// A body without end, or longer than the HTTPS pool takes: the slot gives
// the reply up at the pool's bound, long before the request's time-out and
// holding no more of the body than the bound, and serves the next request.
TEST_F(HostileTlsHeadersTest, TheHttpsPoolCutsABodyAtItsBound)
{
    constexpr qint64 kSetBound = 100000;
    // The server's pieces and chunks, and the most curl hands over at once:
    // a body is refused before the piece that would pass the bound.
    constexpr qint64 kPieceBytes = 16 * 1024;
    const std::string lengthOf = "HTTP/1.1 200 OK\r\nContent-Length: ";
    server.setRawReply("at-bound", lengthOf + std::to_string(kSetBound) + "\r\n\r\n" + std::string(kSetBound, 'b'));
    server.setRawReply("over-bound",
                       lengthOf + std::to_string(kSetBound + 1) + "\r\n\r\n" + std::string(kSetBound + 1, 'b'));
    struct BodyCase {
        const char* name;
        const char* path;
        qint64 bound;  // 0: the pool's own
        const char* error;  // nullptr: the reply is within the bound and succeeds
        qint64 minBodyBytes;
    };
    constexpr qint64 kDefaultBound = wirekit::tuning::kDefaultMaxHttpsReplyBytes;
    // Far longer than the bound takes to reach (16 MiB arrive in some 50 ms
    // over loopback), while a pool without a bound would hold only what
    // this much of an endless body brings (some 2 GB) when it times out.
    constexpr int kBodyTimeoutMs = 5000;
    const BodyCase cases[] = {
        {"a body without length or end, at the pool's own bound", "/endless-body/get", 0, "reply too large",
         kDefaultBound - kPieceBytes},
        {"chunks without end", "/endless-chunks/get", kSetBound, "reply too large", kSetBound - kPieceBytes},
        {"a length over the bound", "/raw/over-bound?close=1", kSetBound, "reply too large", 0},
        {"a body of exactly the bound", "/raw/at-bound?close=1", kSetBound, nullptr, kSetBound},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsConnection pool(nullptr, 1);
        pool.setRequestTimeoutMs(kBodyTimeoutMs);
        if (c.bound > 0)
            pool.setMaxReplyBytes(c.bound);
        const qint64 bound = c.bound > 0 ? c.bound : kDefaultBound;
        Outcome reply, next;
        QElapsedTimer clock;
        clock.start();
        pool.request(makeDelegate<HttpsRequestDelegate>(server.url(c.path), reply, Method::Get));
        ASSERT_TRUE(waitFor([&] { return reply.calls == 1; }, kWaitMs));
        std::printf("%s: ended after %lld ms with %lld bytes of body\n", c.name,
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(reply.body.size()));
        if (c.error) {
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.error.toStdString(), c.error);
        } else {
            EXPECT_TRUE(reply.ok) << reply.error.toStdString();
        }
        EXPECT_LE(reply.body.size(), bound);
        EXPECT_GE(reply.body.size(), c.minBodyBytes);

        pool.request(makeDelegate<HttpsRequestDelegate>(server.url("/ok/next"), next, Method::Get));
        ASSERT_TRUE(waitFor([&] { return next.calls == 1; }, kWaitMs));
        EXPECT_TRUE(next.ok) << next.error.toStdString();
        EXPECT_EQ(next.body, "fine /ok/next");
        // The endless answer's connection is closed: the server stops sending.
        EXPECT_TRUE(waitFor([&] { return server.streamingAnswers() == 0; }, kWaitMs)) << server.streamingAnswers();
    }
}

} // namespace
