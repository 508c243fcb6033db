// The plain-HTTP pool against a real server on loopback.

#include "httpconnection.h"
#include "httprequestdelegate.h"
#include "outcome.h"

#include "httptestserver.h"
#include "qtmessagecapture.h"
#include "qtwait.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using testsupport::HttpAnswer;
using testsupport::HttpExchange;
using testsupport::HttpTestServer;
using testsupport::waitFor;

namespace {

// Sends requests through HttpConnection to a real server object in the test process and checks
// both ends: what the server recorded, and what each delegate reported into its Outcome. A test
// sets the server's answers where it needs special ones, queues its delegates, and then lets
// waitFor run the event loop, because results arrive there and not inside request(). The pool
// deletes a delegate once it has reported, so tests that look at one afterwards hold it in a
// QPointer. The last test needs no server and checks only the delegate's own defaults and its task
// id counter.
constexpr int kWaitMs = 10000;

// The caller hands the returned pointer on to request() and doesn't delete it. The outcome is
// written when the delegate reports, so it must still exist by then.
HttpRequestDelegate* makeDelegate(const QString& url, Outcome& outcome, bool post = true)
{
    auto* delegate = new HttpRequestDelegate;
    delegate->setUrl(url);
    delegate->setForcePost(post);
    watch(delegate, outcome);
    return delegate;
}

// Listening on port 0 lets the system pick a free port. The number is read before close(), since a
// closed QTcpServer reports port 0, and afterwards a connection to it meets no listener.
quint16 refusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Each test gets a fresh server, so its request and connection counts start at zero. A failed
// listen() in SetUp keeps the test body from running.
class HttpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    HttpTestServer server;
};

TEST_F(HttpConnectionTest, TwentyWorkersServeFortyRequestsEachDoneOnceThenDeleted)
{
    server.setHandler([](const HttpExchange& exchange) {
        HttpAnswer answer;
        answer.body = "item " + exchange.target;
        // Long enough that all twenty reach the server before the first
        // answer frees a worker, even under a sanitizer on a loaded machine.
        answer.delayMs = 1500;
        return answer;
    });
    // Forty requests on twenty workers make two rounds of 1500 ms, about 3 s in all, which leaves
    // ample room within kWaitMs.
    HttpConnection connection(nullptr, 20);
    Outcomes outcomes(40);
    QList<QPointer<HttpRequestDelegate>> delegates;
    for (int i = 0; i < 40; ++i) {
        HttpRequestDelegate* delegate = makeDelegate(server.url(QStringLiteral("/item?n=%1").arg(i)), outcomes[i]);
        delegates.append(delegate);
        connection.request(delegate);
    }

    // Twenty in flight, twenty waiting: the first twenty queued are the ones sent.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() >= 20; }, kWaitMs));
    // The wait above ends as soon as twenty have arrived. Running on for 100 ms gives a
    // twenty-first the chance to show itself, and stays well below the 1500 ms after which a freed
    // worker may rightly send one.
    testsupport::runEventsFor(100);
    ASSERT_EQ(server.requests().size(), 20);
    // Parallel connections may reach the server in any order, so the targets are compared as a set
    // and not by position.
    QSet<QByteArray> firstTargets;
    for (const HttpExchange& exchange : server.requests())
        firstTargets.insert(exchange.target);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(firstTargets.contains("/item?n=" + QByteArray::number(i))) << i;

    ASSERT_TRUE(waitFor([&] { return server.answeredCount() == 40; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] {
        for (const Outcome& outcome : outcomes)
            if (outcome.calls == 0)
                return false;
        return true;
    }, kWaitMs));
    // A little more of the event loop, so that a second done() would be counted and deletions left
    // to the loop have taken place before the pointers are checked.
    testsupport::runEventsFor(50);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(outcomes[i].calls, 1) << i;
        EXPECT_TRUE(outcomes[i].ok) << i;
        EXPECT_EQ(outcomes[i].body, "item /item?n=" + QByteArray::number(i));
        EXPECT_TRUE(delegates[i].isNull()) << "delegate " << i << " outlived its done()";
    }
}

// GETs are used because a POST goes over a connection of its own, which would break the count of
// one connection at the end. The size check comes before the loop so that indexing the requests
// can't run past their end.
TEST_F(HttpConnectionTest, OneWorkerServesRequestsInQueueOrder)
{
    HttpConnection connection(nullptr, 1);
    Outcomes outcomes(5);
    for (int i = 0; i < 5; ++i)
        connection.request(makeDelegate(server.url(QStringLiteral("/order/%1").arg(i)), outcomes[i], false));
    ASSERT_TRUE(waitFor([&] { return outcomes[4].calls == 1; }, kWaitMs));
    ASSERT_EQ(server.requests().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server.requests()[i].target, "/order/" + QByteArray::number(i));
    // Every GET reused one connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

struct WireCase {
    const char* name;
    QString url;            // %1 is the server's port
    bool forcePost;
    // A positive value is set as it stands, a negative one stands for the server's real port,
    // which isn't known when the table is built.
    int delegatePort;       // 0: not set
    QByteArray method;
    QByteArray target;
    QByteArray body;
};

TEST_F(HttpConnectionTest, RequestReachesTheServerAsTheUrlSays)
{
    // Already percent-encoded, and expected to arrive byte for byte: encoding it again would turn
    // %E4 into %25E4. It is set on the GET cases too, where it must not be sent.
    const QByteArray postData = "a=1&b=%E4%BD%A0";
    const std::vector<WireCase> cases = {
        {"post keeps the query", "http://127.0.0.1:%1/api/x?ticket=abc&y=1", true, 0, "POST", "/api/x?ticket=abc&y=1", postData},
        {"get sends no body", "http://127.0.0.1:%1/get?q=1", false, 0, "GET", "/get?q=1", ""},
        {"url port beats delegate port", "http://127.0.0.1:%1/p", true, 1, "POST", "/p", postData},
        {"delegate port when url has none", "http://127.0.0.1/viaport", true, -1, "POST", "/viaport", postData},
        {"no scheme means http", "127.0.0.1:%1/noscheme", true, 0, "POST", "/noscheme", postData},
        {"empty path asks for /", "http://127.0.0.1:%1", false, 0, "GET", "/", ""},
        {"path is sent encoded", QString::fromUtf8("http://127.0.0.1:%1/gift/\u793c\u7269 1.png"), false, 0, "GET",
         "/gift/%E7%A4%BC%E7%89%A9%201.png", ""},
    };
    HttpConnection connection;
    for (const WireCase& wire : cases) {
        SCOPED_TRACE(wire.name);
        // One server and one pool serve all cases, so the count is taken relative to this case's
        // start.
        const int before = server.requests().size();
        Outcome outcome;
        // The case without a port in its URL has no %1, and QString::arg() warns when there is
        // nothing to replace.
        const QString url = wire.url.contains(QLatin1String("%1")) ? wire.url.arg(server.port()) : wire.url;
        HttpRequestDelegate* delegate = makeDelegate(url, outcome, wire.forcePost);
        delegate->setPostData(postData);
        // In the case with 1 the URL names the server's port as well, so the request arrives only
        // if the URL wins. In the case with -1 the URL names none, and without setPort() the
        // delegate's default of 80 would apply.
        if (wire.delegatePort > 0)
            delegate->setPort(static_cast<unsigned int>(wire.delegatePort));
        else if (wire.delegatePort < 0)
            delegate->setPort(server.port());
        connection.request(delegate);
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }, kWaitMs));
        EXPECT_TRUE(outcome.ok);
        ASSERT_EQ(server.requests().size(), before + 1);
        const HttpExchange exchange = server.requests().last();
        EXPECT_EQ(exchange.method, wire.method);
        EXPECT_EQ(exchange.target, wire.target);
        EXPECT_EQ(exchange.body, wire.body);
        // Asking for identity keeps the server from compressing, so the bytes received are the
        // content itself.
        EXPECT_EQ(exchange.headers.value("accept-encoding"), "identity");
        if (wire.method == "POST") {
            EXPECT_EQ(exchange.headers.value("content-type"), "application/x-www-form-urlencoded");
        }
    }
}

TEST_F(HttpConnectionTest, ErrorStatusIsFailureWithItsStatusAndBody)
{
    server.setHandler([](const HttpExchange& exchange) {
        HttpAnswer answer;
        // The path names the wanted status: "/404" without its slash gives 404.
        answer.status = exchange.path().mid(1).toInt();
        answer.body = "page " + exchange.path();
        // HTTP allows no body with a 204, which is also why the body check below leaves that
        // status out.
        if (answer.status == 204)
            answer.body.clear();
        // The address leads away from this server, so a followed redirect would end in something
        // other than status 301 with the body "page /301".
        if (answer.status == 301)
            answer.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:1/elsewhere")));
        return answer;
    });
    // Only the 2xx cases succeed. A failed one still hands over its status and the body of the
    // error page.
    const std::vector<std::pair<int, bool>> cases = {{200, true}, {204, true}, {301, false}, {404, false}, {500, false}};
    HttpConnection connection;
    for (const auto& [status, succeeds] : cases) {
        SCOPED_TRACE(status);
        Outcome outcome;
        connection.request(makeDelegate(server.url(QStringLiteral("/%1").arg(status)), outcome, false));
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }, kWaitMs));
        EXPECT_EQ(outcome.ok, succeeds);
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.error, succeeds ? QString() : QStringLiteral("HTTP status %1").arg(status));
        if (status != 204) {
            EXPECT_EQ(outcome.body, "page /" + QByteArray::number(status));
        }
    }
    // The redirect was not followed.
    EXPECT_EQ(server.requests().size(), static_cast<int>(cases.size()));
}

TEST_F(HttpConnectionTest, RefusedConnectionAndUnusableUrlFailWithoutStatus)
{
    HttpConnection connection;
    // Each failure says why, though no reply came.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("http://127.0.0.1:%1/x").arg(refusedPort()), QStringLiteral("ConnectionRefusedError")},
        {QStringLiteral("ftp://127.0.0.1/file"), QStringLiteral("unusable url")},
        {QStringLiteral("http://"), QStringLiteral("unusable url")},
        {QStringLiteral("http://127.0.0.1:99999/x"), QStringLiteral("unusable url")}};
    // The three unusable URLs fail for different reasons: a scheme other than HTTP, no host, and a
    // port above 65535.
    for (const auto& [url, why] : cases) {
        SCOPED_TRACE(url.toStdString());
        Outcome outcome;
        // The guard is taken before request(), because the delegate is gone once it has reported.
        QPointer<HttpRequestDelegate> delegate = makeDelegate(url, outcome);
        connection.request(delegate);
        // Never reported inside request(): the caller may still be filling the delegate.
        EXPECT_EQ(outcome.calls, 0);
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }, kWaitMs));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.error, why);
        EXPECT_TRUE(delegate.isNull());
    }
}

TEST_F(HttpConnectionTest, HungServerTimesOutAndFreesTheWorker)
{
    server.setHandler([](const HttpExchange& exchange) {
        HttpAnswer answer;
        if (exchange.path() == "/hang")
            answer.mode = HttpAnswer::Mode::Never;
        if (exchange.path() == "/slow")
            answer.delayMs = 400;
        answer.body = "fine";
        return answer;
    });
    // With one worker, the two later requests can be served only if the time-out really gives the
    // worker back.
    HttpConnection connection(nullptr, 1);
    connection.setRequestTimeoutMs(1500);
    EXPECT_EQ(connection.requestTimeoutMs(), 1500);

    Outcome hung, slow, after;
    QElapsedTimer clock;
    // Started before the request is queued, so the measured time covers the whole time-out. A
    // timer firing 5 % early would end 1500 ms at 1425 ms, still above the 1300 checked below.
    clock.start();
    connection.request(makeDelegate(server.url(QStringLiteral("/hang")), hung));
    connection.request(makeDelegate(server.url(QStringLiteral("/slow")), slow));
    connection.request(makeDelegate(server.url(QStringLiteral("/after")), after));

    ASSERT_TRUE(waitFor([&] { return hung.calls == 1; }, kWaitMs));
    EXPECT_FALSE(hung.ok);
    // No status line ever came, so the status stays 0 and only the error text tells what happened.
    EXPECT_EQ(hung.status, 0);
    EXPECT_EQ(hung.error, "time-out");
    EXPECT_GE(clock.elapsed(), 1300);  // a coarse timer may fire 5 % early
    // A slow answer within the time-out is a success, and the freed worker
    // serves what waited behind the hung request.
    ASSERT_TRUE(waitFor([&] { return after.calls == 1; }, kWaitMs));
    EXPECT_TRUE(slow.ok);
    EXPECT_EQ(slow.body, "fine");
    EXPECT_TRUE(after.ok);
}

TEST_F(HttpConnectionTest, DestructionDropsRunningAndWaitingDelegatesWithoutDone)
{
    server.setHandler([](const HttpExchange&) {
        HttpAnswer answer;
        answer.mode = HttpAnswer::Mode::Never;
        return answer;
    });
    Outcomes outcomes(3);
    QList<QPointer<HttpRequestDelegate>> delegates;
    {
        // The inner scope destroys the pool while one request is running and two are waiting.
        // Waiting for exactly one arrival makes sure that both kinds exist at that moment.
        HttpConnection connection(nullptr, 1);
        for (int i = 0; i < 3; ++i) {
            delegates.append(makeDelegate(server.url(QStringLiteral("/held")), outcomes[i]));
            connection.request(delegates.last());
        }
        ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }, kWaitMs));
    }
    // Events run on after the pool is gone, so a late done() would still be counted in the
    // outcomes.
    testsupport::runEventsFor(100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(delegates[i].isNull());
        EXPECT_EQ(outcomes[i].calls, 0);
    }
}

TEST_F(HttpConnectionTest, LogLinesCarryNeitherQueryNorBody)
{
    server.setHandler([](const HttpExchange& exchange) {
        HttpAnswer answer;
        // One accepted and one denied request, so that the log lines of success and of failure are
        // both searched.
        answer.status = exchange.path() == "/denied" ? 403 : 200;
        answer.body = "reply-secret-R3PLY";
        return answer;
    });
    // Set up before the pool and the requests, so that it sees every line they write.
    testsupport::QtMessageCapture capture;
    HttpConnection connection;
    Outcome accepted, denied;
    HttpRequestDelegate* login = makeDelegate(server.url(QStringLiteral("/login?ticket=T1CK3T")), accepted);
    login->setPostData("user=anchor&password=hunter2");
    connection.request(login);
    HttpRequestDelegate* refused = makeDelegate(server.url(QStringLiteral("/denied?token=T0K3N#frag")), denied);
    refused->setPostData("password=hunter2");
    connection.request(refused);
    ASSERT_TRUE(waitFor([&] { return accepted.calls == 1 && denied.calls == 1; }, kWaitMs));

    // These three must be found first: on an empty log the search for secrets below would pass
    // without proving anything. They also show that the path itself may be logged.
    EXPECT_TRUE(capture.contains(QStringLiteral("HttpConnectionPrivate::startRequest")));
    EXPECT_TRUE(capture.contains(QStringLiteral("HttpConnection::on_http_done")));
    EXPECT_TRUE(capture.contains(QStringLiteral("/login")));
    // The words come from the query strings, the posted bodies, the reply and the URL's fragment,
    // so each place is covered.
    for (const char* secret : {"T1CK3T", "T0K3N", "hunter2", "R3PLY", "frag"})
        EXPECT_FALSE(capture.contains(QString::fromLatin1(secret))) << secret << " reached the log";
}

TEST(HttpRequestDelegateTest, DefaultsAndTaskIdsWrapAfter100001)
{
    HttpRequestDelegate first;
    EXPECT_EQ(first.port(), 80u);
    EXPECT_TRUE(first.isForcePost());
    EXPECT_TRUE(first.postData().isEmpty());
    EXPECT_FALSE(first.taskId().isEmpty());

    QString last = first.taskId();
    // The ids come from a counter shared by all delegates in the process, so the first one here
    // may be any number, depending on the tests that ran before. Delegates are made until the
    // counter reaches its top; the bound on made ends the loop if it never does.
    int made = 0;
    while (last != QLatin1String("100001") && made <= 100001) {
        HttpRequestDelegate next;
        last = next.taskId();
        ++made;
    }
    ASSERT_EQ(last, QStringLiteral("100001"));
    // The delegate made right after 100001 starts again at 1, so automatic ids are not unique for
    // the life of the process.
    HttpRequestDelegate wrapped;
    EXPECT_EQ(wrapped.taskId(), QStringLiteral("1"));
    wrapped.setTaskId(QStringLiteral("keyword-7"));
    EXPECT_EQ(wrapped.taskId(), QStringLiteral("keyword-7"));
}

} // namespace
