/*
 * Makes name lookups hang by holding the loopback name server port with a socket that is never
 * read, then mounting a resolver configuration that names it. The port is taken before the mount,
 * so the resolver is never sent to a closed one.
 */
#include "hangingnameserver.h"

#include "dualstackhost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

constexpr int kNameServerPort = 53;
constexpr const char* kResolverConfig = "/etc/resolv.conf";

} // namespace

HangingNameServer::HangingNameServer()
{
    // Nothing is bound or mounted on this path: m_config stays null, so isHanging() is false and
    // lastError() returns m_error.
    if (!inPrivateNetwork(&m_error))
        return;
    // A bound port takes the queries, so nothing answers that it is closed.
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kNameServerPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        m_error = std::string("no name server port: ") + std::strerror(errno);
        return;
    }
    const std::string config = m_dir.file("resolv.conf");
    writeFile(config, "nameserver 127.0.0.1\noptions timeout:" + std::to_string(kHangingLookupSeconds)
                          + " attempts:1\n");
    m_config = std::make_unique<ScopedBindMount>(config, kResolverConfig);
}

HangingNameServer::~HangingNameServer()
{
    // The reverse of the setup: the configuration goes while its port is still held.
    m_config.reset();
    if (m_socket >= 0)
        ::close(m_socket);
}

} // namespace testsupport
