#pragma once
// An HTTP proxy on loopback (testproxy.py) that alone can resolve the names
// it is given, as a company proxy knows hosts its clients cannot look up.
// It takes proxied requests (an absolute address) and tunnels (CONNECT) and
// counts both; a name it was not given is refused. Started for the
// lifetime of the object.
//
//     testsupport::TestProxy proxy({{"platform.test", "127.0.0.1"}});
//     ASSERT_TRUE(proxy.start()) << proxy.lastError();
//     testsupport::ScopedProxyEnvironment viaProxy({{"http_proxy", proxy.address()}});

#include "scriptserver.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class TestProxy {
public:
    using NameMap = std::vector<std::pair<std::string, std::string>>;  // name, address
    explicit TestProxy(NameMap names) : m_names(std::move(names)) {}
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    // Starts the proxy and waits until it listens; false (with the reason in
    // lastError()) when it does not come up.
    bool start();
    const std::string& lastError() const { return m_server.lastError(); }

    // "http://127.0.0.1:<port>", as a proxy variable names it.
    std::string address() const;

    // Tunnels, proxied GETs and POSTs, and refused requests so far; -1 when
    // the proxy does not answer.
    int tunnels() const { return count("CONNECT"); }
    int proxiedRequests() const;
    int refused() const { return count("refused"); }

private:
    int count(const std::string& what) const;

    NameMap m_names;
    ScriptServer m_server{"the test proxy"};
    int m_port = 0;
    int m_controlPort = 0;
};

// The proxy variables curl reads (http_proxy, https_proxy, all_proxy,
// no_proxy, in both cases) for a scope: those given are set, every other one
// is unset (an empty one would count as set); all are restored afterwards.
class ScopedProxyEnvironment {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;  // name, value
    explicit ScopedProxyEnvironment(const Variables& set);
    ~ScopedProxyEnvironment();
    ScopedProxyEnvironment(const ScopedProxyEnvironment&) = delete;
    ScopedProxyEnvironment& operator=(const ScopedProxyEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace testsupport
