#include "dualstackhost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {
namespace {

// How long a probe's connect must wait unanswered to count as hanging; a
// refused or taken connect answers within microseconds on loopback.
constexpr int kHangProbeMs = 300;
// How long the filler's own connect may take to be queued.
constexpr int kFillerConnectMs = 5000;

sockaddr_in6 deadAddress(int port)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, kDeadIpv6Address, &address.sin6_addr);
    return address;
}

// A non-blocking connect to the dead address; the socket, or -1.
int startConnect(int port)
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in6 address = deadAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS)
        return fd;
    ::close(fd);
    return -1;
}

// Whether the connect on `fd` completed within `timeoutMs`.
bool connectedWithin(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLOUT, 0};
    if (::poll(&entry, 1, timeoutMs) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

} // namespace

bool inPrivateNetwork(std::string* whyNot)
{
    const char* inside = std::getenv("VELVANE_PRIVATE_NETWORK");
    if (inside && std::string(inside) == "1")
        return true;
    if (whyNot) {
        const char* error = std::getenv("VELVANE_PRIVATE_NETWORK_ERROR");
        *whyNot = error ? std::string("no private network: ") + error
                        : std::string("not run in a private network (velvane_test PRIVATE_NETWORK), or none can be "
                                      "made here");
    }
    return false;
}

HangingIpv6Port::HangingIpv6Port(int port)
{
    m_listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in6 address = deadAddress(port);
    // A backlog of 0 holds one connection; the filler takes it and nobody
    // accepts, so the queue stays full.
    if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 0) != 0)
        return;
    m_filler = startConnect(port);
    if (m_filler < 0 || !connectedWithin(m_filler, kFillerConnectMs))
        return;
    const int probe = startConnect(port);
    if (probe < 0)
        return;
    pollfd entry{probe, POLLOUT, 0};
    m_hanging = ::poll(&entry, 1, kHangProbeMs) == 0;
    ::close(probe);
}

HangingIpv6Port::~HangingIpv6Port()
{
    if (m_filler >= 0)
        ::close(m_filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

} // namespace testsupport
