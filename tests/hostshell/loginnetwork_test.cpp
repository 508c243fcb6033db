// The login over the networks users have, in a private network of the
// test: through a proxy that alone knows the platform's name (plain http as
// a proxied request, https through a tunnel), and to a host whose first
// address is IPv6 on a route where packets vanish.

#include "sessionfixture.h"

#include "protocolsettings.h"

#include "dualstackhost.h"
#include "qtwait.h"
#include "rigskip.h"
#include "scopedprotocolsettings.h"
#include "testcertificates.h"
#include "testproxy.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

using testsupport::waitFor;

namespace {

// Known to the proxy alone.
constexpr const char* kHiddenHost = "platform.test";
// What a login may take past a dead IPv6 address: the next address is tried
// after a fraction of a second.
constexpr int kDeadIpv6LoginMs = 3000;

enum class Scheme { Http, Https };

// The platform's API over https, with a certificate of a test authority
// that the process trusts while the fixture lives.
class PlatformIdentity {
public:
    PlatformIdentity()
    {
        const testsupport::ServerIdentity identity = m_authority.issueServerCertificate(
            {QStringLiteral("DNS:") + QLatin1String(kHiddenHost), QStringLiteral("IP:127.0.0.1")});
        if (!identity.isValid())
            return;
        testsupport::writeFile(certificatePath(), identity.certificate.toPem().toStdString());
        testsupport::writeFile(keyPath(), identity.key.toPem().toStdString());
        m_trust = std::make_unique<testsupport::ScopedTrustedCertificates>(
            QList<QSslCertificate>{m_authority.certificate()});
    }
    bool isValid() const { return m_trust != nullptr; }
    std::string certificatePath() const { return m_dir.file("platform.crt"); }
    std::string keyPath() const { return m_dir.file("platform.key"); }

private:
    testsupport::TempDir m_dir;
    testsupport::TestCertificateAuthority m_authority;
    std::unique_ptr<testsupport::ScopedTrustedCertificates> m_trust;
};

protocol::ProtocolSettings withScheme(Scheme scheme)
{
    protocol::ProtocolSettings settings;
    settings.setLiveScheme(scheme == Scheme::Https ? "https" : "http");
    return settings;
}

class ProxyLoginTest : public sessiontest::SessionFixture, public ::testing::WithParamInterface<Scheme> {
protected:
    void SetUp() override
    {
        std::string why;
        if (!testsupport::inPrivateNetwork(&why))
            VELVANE_RIG_UNAVAILABLE(why);
        ASSERT_TRUE(identity.isValid());
        ASSERT_TRUE(proxy.start()) << proxy.lastError();
        SessionFixture::SetUp();
    }
    std::vector<std::string> fakePlatformArguments() override
    {
        if (GetParam() == Scheme::Http)
            return {};
        return {"--cert-file", identity.certificatePath(), "--key-file", identity.keyPath()};
    }
    void writeClientConfig() override { fake().writeClientConfig(m_install.path(), {}, kHiddenHost); }

    PlatformIdentity identity;
    testsupport::TestProxy proxy{{{kHiddenHost, "127.0.0.1"}}};
};

class DeadIpv6LoginTest : public sessiontest::SessionFixture {
protected:
    void SetUp() override
    {
        std::string why;
        if (!testsupport::inPrivateNetwork(&why))
            VELVANE_RIG_UNAVAILABLE(why);
        SessionFixture::SetUp();
    }
    void writeClientConfig() override
    {
        fake().writeClientConfig(m_install.path(), {}, testsupport::kDualStackHost);
    }
};

} // namespace

TEST_P(ProxyLoginTest, TheLoginGoesThroughAProxyThatAloneKnowsThePlatform)
{
    const bool https = GetParam() == Scheme::Https;
    testsupport::ScopedProtocolSettings scheme(withScheme(GetParam()));
    testsupport::ScopedProxyEnvironment viaProxy({{https ? "https_proxy" : "http_proxy", proxy.address()}});
    logIn();
    EXPECT_EQ(requestsOf(QStringLiteral("LoginApiAction/getUserLoginInfo")).size(), 1);
    // Plain http is a proxied request, which any proxy passes; only https asks for a tunnel.
    if (https) {
        EXPECT_GE(proxy.tunnels(), 1);
        EXPECT_EQ(proxy.proxiedRequests(), 0);
    } else {
        EXPECT_EQ(proxy.tunnels(), 0);
        EXPECT_GE(proxy.proxiedRequests(), 1);
    }
    EXPECT_EQ(proxy.refused(), 0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ProxyLoginTest, ::testing::Values(Scheme::Http, Scheme::Https),
                         [](const ::testing::TestParamInfo<Scheme>& param) {
                             return param.param == Scheme::Https ? "Https" : "Http";
                         });

TEST_F(DeadIpv6LoginTest, TheLoginSucceedsPastADeadIpv6AddressWithinThreeSeconds)
{
    testsupport::HangingIpv6Port hang(fake().apiPort());
    ASSERT_TRUE(hang.isHanging());
    // Connected to here, not by a proxy of the environment.
    const testsupport::ScopedProxyEnvironment direct({});
    QElapsedTimer clock;
    clock.start();
    serverCommu->reqLogin(QStringLiteral("anchor"), QStringLiteral("pw-123456"), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return dataCenter->isLogined(); }, kDeadIpv6LoginMs))
        << "not logged in after " << clock.elapsed() << " ms";
    std::printf("logged in past the dead IPv6 address after %lld ms\n", static_cast<long long>(clock.elapsed()));
}
