/*
 * Runs a proxy script as a child server and points this process's proxy variables at addresses of
 * the caller's choosing. The script reports two ports: one takes the proxied traffic, the other
 * answers questions about the counts. Both are known only after start() has succeeded, so the
 * address and the counts mean something only from then on.
 */
#include "testproxy.h"

#include <cstdlib>

namespace testsupport {

namespace {

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

} // namespace

ScopedProxyEnvironment::ScopedProxyEnvironment(const Variables& set)
{
    for (const char* name : kProxyVariables) {
        const char* old = std::getenv(name);
        // Copies the old value before the unset, which may invalidate the pointer getenv gave. An
        // absent variable is kept as nullopt, so that the destructor unsets it instead of making
        // it empty.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::unsetenv(name);
    }
    for (const auto& [name, value] : set)
        ::setenv(name.c_str(), value.c_str(), 1);
}

ScopedProxyEnvironment::~ScopedProxyEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

bool TestProxy::start()
{
    std::vector<std::string> arguments;
    for (const auto& [name, address] : m_names) {
        arguments.push_back("--map");
        arguments.push_back(name + "=" + address);
    }
    if (!m_server.start("tests/support/testproxy.py", arguments))
        return false;
    const std::string& ports = m_server.ready();
    m_port = std::stoi(ports);
    // The ready text holds both ports with a space between: in "4100 4200" stoi stops at the space
    // and gives 4100, and the text after it gives 4200.
    m_controlPort = std::stoi(ports.substr(ports.find(' ') + 1));
    return m_port > 0 && m_controlPort > 0;
}

std::string TestProxy::address() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

int TestProxy::proxiedRequests() const
{
    const int gets = count("GET");
    const int posts = count("POST");
    // Either count failing makes the sum -1; plain addition would turn -1 and 5 into a believable
    // 4.
    return gets < 0 || posts < 0 ? -1 : gets + posts;
}

int TestProxy::count(const std::string& what) const
{
    return askServerForNumber(m_controlPort, "/_count/" + what);
}

} // namespace testsupport
