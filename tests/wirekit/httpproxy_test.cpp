// The proxy the environment names, as curl reads it, in a private network
// where only the test proxy can resolve the server's name: plain http goes
// as a proxied request, https through a tunnel, no_proxy sends directly.

#include "httpconnection.h"
#include "httprequestdelegate.h"
#include "outcome.h"

#include "dualstackhost.h"
#include "httptestserver.h"
#include "qtwait.h"
#include "rigskip.h"
#include "testcertificates.h"
#include "testproxy.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::HttpExchange;
using testsupport::HttpTestServer;
using testsupport::ScopedProxyEnvironment;
using testsupport::TestProxy;
using testsupport::waitFor;

namespace {

// Bounds the wait for each case's outcome. A request that never reports fails the assertion
// instead of hanging the test program.
constexpr int kWaitMs = 15000;
// Known to the proxy alone.
constexpr const char* kHiddenHost = "platform.test";

// The route decides what is checked after a case: the expected outcome and how far each of the
// proxy's two counters must have moved.
enum class Route {
    Proxied,  // a request with an absolute address to the proxy
    Tunnel,   // CONNECT, then TLS to the server
    Direct,   // the proxy sees nothing
    Nowhere,  // no proxy used, and the name does not resolve
};

// One row of the table: the environment to set, the address to request and the route expected from
// the two together.
struct ProxyCase {
    const char* name;
    // Each set to its value, or to the proxy's address where none is given.
    std::vector<std::pair<const char*, const char*>> variables;
    // Selects both the scheme in the address and the server that must receive the request, so the
    // two can't disagree.
    bool https;
    bool viaHiddenName;  // else the server's address, 127.0.0.1
    Route route;
};

class HttpProxyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        authority = std::make_unique<testsupport::TestCertificateAuthority>();
        ASSERT_TRUE(authority->isValid());
        identity = std::make_unique<testsupport::ServerIdentity>(authority->issueServerCertificate(
            {QStringLiteral("DNS:") + QLatin1String(kHiddenHost), QStringLiteral("IP:127.0.0.1")}));
        ASSERT_TRUE(identity->isValid());
    }
    static void TearDownTestSuite()
    {
        identity.reset();
        authority.reset();
    }
    // The private network is checked before anything starts, since the Nowhere cases rest on the
    // hidden name not resolving outside the proxy. The secure server dereferences the identity
    // made by SetUpTestSuite.
    void SetUp() override
    {
        std::string why;
        if (!testsupport::inPrivateNetwork(&why))
            VELVANE_RIG_UNAVAILABLE(why);
        ASSERT_TRUE(proxy.start()) << proxy.lastError();
        ASSERT_TRUE(plain.listen());
        secure = std::make_unique<HttpTestServer>(*identity);
        ASSERT_TRUE(secure->listen());
        trust = std::make_unique<testsupport::ScopedTrustedCertificates>(
            QList<QSslCertificate>{authority->certificate()});
    }
    // Ends the trust in the test authority after each test, while the proxy and the servers still
    // exist.
    void TearDown() override { trust.reset(); }

    static std::unique_ptr<testsupport::TestCertificateAuthority> authority;
    static std::unique_ptr<testsupport::ServerIdentity> identity;
    // Gives the proxy its own answer for the hidden host. A request for that name can therefore
    // reach a server here when it goes through the proxy, and fails when it does not.
    TestProxy proxy{{{kHiddenHost, "127.0.0.1"}}};
    HttpTestServer plain;
    std::unique_ptr<HttpTestServer> secure;
    std::unique_ptr<testsupport::ScopedTrustedCertificates> trust;
};

std::unique_ptr<testsupport::TestCertificateAuthority> HttpProxyTest::authority;
std::unique_ptr<testsupport::ServerIdentity> HttpProxyTest::identity;

} // namespace

TEST_F(HttpProxyTest, ThePlatformIsReachedAsTheProxyVariablesSay)
{
    const std::vector<ProxyCase> cases = {
        {"http_proxy: plain http is a proxied request", {{"http_proxy", nullptr}}, false, true, Route::Proxied},
        {"all_proxy: plain http", {{"all_proxy", nullptr}}, false, true, Route::Proxied},
        {"ALL_PROXY: plain http", {{"ALL_PROXY", nullptr}}, false, true, Route::Proxied},
        {"https_proxy: https through a tunnel", {{"https_proxy", nullptr}}, true, true, Route::Tunnel},
        {"HTTPS_PROXY: https", {{"HTTPS_PROXY", nullptr}}, true, true, Route::Tunnel},
        {"all_proxy: https", {{"all_proxy", nullptr}}, true, true, Route::Tunnel},
        {"https_proxy alone: plain http is sent directly", {{"https_proxy", nullptr}}, false, true, Route::Nowhere},
        // As curl does: a CGI environment could set it from a request header.
        {"HTTP_PROXY in capitals is not read", {{"HTTP_PROXY", nullptr}}, false, true, Route::Nowhere},
        {"no_proxy names the host: http directly", {{"http_proxy", nullptr}, {"no_proxy", "127.0.0.1"}}, false,
         false, Route::Direct},
        {"NO_PROXY names the host: https directly", {{"https_proxy", nullptr}, {"NO_PROXY", "127.0.0.1"}}, true,
         false, Route::Direct},
    };
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedProxyEnvironment::Variables variables;
        // For the row with http_proxy and no_proxy, this yields http_proxy with the proxy's
        // address and no_proxy with 127.0.0.1.
        for (const auto& [name, value] : c.variables)
            variables.emplace_back(name, value ? std::string(value) : proxy.address());
        // Set before the pool exists and declared ahead of it, so the variables hold for the
        // pool's whole life and are dropped after it at the end of each round.
        ScopedProxyEnvironment environment(variables);
        HttpTestServer& server = c.https ? *secure : plain;
        // The proxy and both servers serve every case, so their counts keep growing. Each case
        // compares against the values taken here.
        const int requestsBefore = server.requests().size();
        const int tunnelsBefore = proxy.tunnels();
        const int proxiedBefore = proxy.proxiedRequests();

        HttpConnection pool(nullptr, 1);
        Outcome outcome;
        auto* delegate = new HttpRequestDelegate;
        delegate->setUrl(QStringLiteral("%1://%2:%3/api/login?x=1")
                             .arg(QLatin1String(c.https ? "https" : "http"),
                                  QLatin1String(c.viaHiddenName ? kHiddenHost : "127.0.0.1"))
                             .arg(server.port()));
        delegate->setPostData("user=anchor");
        watch(delegate, outcome);
        pool.request(delegate);
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }, kWaitMs));

        // With no proxy used, the client has to resolve the hidden name itself and fails. That
        // error is the evidence that the variable was ignored.
        if (c.route == Route::Nowhere) {
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.error, QStringLiteral("HostNotFoundError"));
        } else {
            EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
            // This must stop the test on a mismatch, because last() below needs a list that is not
            // empty.
            ASSERT_EQ(server.requests().size(), requestsBefore + 1);
            const HttpExchange exchange = server.requests().last();
            EXPECT_EQ(exchange.method, "POST");
            // The server sees the path and query alone on every route, also where the proxy was
            // given the absolute address.
            EXPECT_EQ(exchange.target, "/api/login?x=1");
            EXPECT_EQ(exchange.body, "user=anchor");
        }
        // Both counters are checked for every route: a tunnel moves them by 1 and 0, a proxied
        // request by 0 and 1, and the other two routes by 0 and 0.
        EXPECT_EQ(proxy.tunnels() - tunnelsBefore, c.route == Route::Tunnel ? 1 : 0);
        EXPECT_EQ(proxy.proxiedRequests() - proxiedBefore, c.route == Route::Proxied ? 1 : 0);
    }
}
