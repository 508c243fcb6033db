// The proxy the environment names, as curl reads it, in a private network
// where only the test proxy can resolve the server's name: plain http goes
// as a proxied request, https through a tunnel, no_proxy sends directly.

#include "httpconnection.h"
#include "httprequestdelegate.h"
#include "outcome.h"

#include "dualstackhost.h"
#include "httptestserver.h"
#include "qtwait.h"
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

constexpr int kWaitMs = 15000;
// Known to the proxy alone.
constexpr const char* kHiddenHost = "platform.test";

enum class Route {
    Proxied,  // a request with an absolute address to the proxy
    Tunnel,   // CONNECT, then TLS to the server
    Direct,   // the proxy sees nothing
    Nowhere,  // no proxy used, and the name does not resolve
};

struct ProxyCase {
    const char* name;
    std::vector<const char*> variables;  // set to the proxy's address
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
    void SetUp() override
    {
        std::string why;
        if (!testsupport::inPrivateNetwork(&why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(proxy.start()) << proxy.lastError();
        ASSERT_TRUE(plain.listen());
        secure = std::make_unique<HttpTestServer>(*identity);
        ASSERT_TRUE(secure->listen());
        trust = std::make_unique<testsupport::ScopedTrustedCertificates>(
            QList<QSslCertificate>{authority->certificate()});
    }
    void TearDown() override { trust.reset(); }

    static std::unique_ptr<testsupport::TestCertificateAuthority> authority;
    static std::unique_ptr<testsupport::ServerIdentity> identity;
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
        {"http_proxy: plain http is a proxied request", {"http_proxy"}, false, true, Route::Proxied},
        {"all_proxy: plain http", {"all_proxy"}, false, true, Route::Proxied},
        {"ALL_PROXY: plain http", {"ALL_PROXY"}, false, true, Route::Proxied},
        {"https_proxy: https through a tunnel", {"https_proxy"}, true, true, Route::Tunnel},
        {"HTTPS_PROXY: https", {"HTTPS_PROXY"}, true, true, Route::Tunnel},
        {"all_proxy: https", {"all_proxy"}, true, true, Route::Tunnel},
        {"https_proxy alone: plain http is sent directly", {"https_proxy"}, false, true, Route::Nowhere},
        // As curl does: a CGI environment could set it from a request header.
        {"HTTP_PROXY in capitals is not read", {"HTTP_PROXY"}, false, true, Route::Nowhere},
    };
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedProxyEnvironment::Variables variables;
        for (const char* name : c.variables)
            variables.emplace_back(name, proxy.address());
        ScopedProxyEnvironment environment(variables);
        HttpTestServer& server = c.https ? *secure : plain;
        const int requestsBefore = server.requests().size();
        const int tunnelsBefore = proxy.tunnels();
        const int proxiedBefore = proxy.proxiedRequests();

        HttpConnection pool(nullptr, 1);
        Outcome outcome;
        auto* delegate = new HttpRequestDelegate;
        delegate->setUrl(QStringLiteral("%1://%2:%3/api/login?x=1")
                             .arg(QLatin1String(c.https ? "https" : "http"), QLatin1String(kHiddenHost))
                             .arg(server.port()));
        delegate->setPostData("user=anchor");
        watch(delegate, outcome);
        pool.request(delegate);
        ASSERT_TRUE(waitFor([&] { return outcome.calls == 1; }, kWaitMs));

        if (c.route == Route::Nowhere) {
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.error, QStringLiteral("HostNotFoundError"));
        } else {
            EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
            ASSERT_EQ(server.requests().size(), requestsBefore + 1);
            const HttpExchange exchange = server.requests().last();
            EXPECT_EQ(exchange.method, "POST");
            EXPECT_EQ(exchange.target, "/api/login?x=1");
            EXPECT_EQ(exchange.body, "user=anchor");
        }
        EXPECT_EQ(proxy.tunnels() - tunnelsBefore, c.route == Route::Tunnel ? 1 : 0);
        EXPECT_EQ(proxy.proxiedRequests() - proxiedBefore, c.route == Route::Proxied ? 1 : 0);
    }
}

TEST_F(HttpProxyTest, NoProxyNamesHostsThatAreReachedDirectly)
{
    for (const char* noProxy : {"no_proxy", "NO_PROXY"}) {
        SCOPED_TRACE(noProxy);
        ScopedProxyEnvironment environment(
            {{"http_proxy", proxy.address()}, {"https_proxy", proxy.address()}, {noProxy, "127.0.0.1"}});
        HttpConnection pool(nullptr, 1);
        Outcomes outcomes(2);
        for (int i = 0; i < 2; ++i) {
            auto* delegate = new HttpRequestDelegate;
            delegate->setUrl((i == 0 ? plain : *secure).url(QStringLiteral("/direct")));
            watch(delegate, outcomes[i]);
            pool.request(delegate);
        }
        ASSERT_TRUE(waitFor([&] { return outcomes[0].calls == 1 && outcomes[1].calls == 1; }, kWaitMs));
        EXPECT_TRUE(outcomes[0].ok) << outcomes[0].error.toStdString();
        EXPECT_TRUE(outcomes[1].ok) << outcomes[1].error.toStdString();
    }
    EXPECT_EQ(proxy.tunnels(), 0);
    EXPECT_EQ(proxy.proxiedRequests(), 0);
}
