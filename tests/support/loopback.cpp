#include "loopback.h"

#include "polluntil.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int listenOnLoopback(int fd, int backlog)
{
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    // Binding to port 0 makes the kernel pick a free one; getsockname then overwrites the address
    // with the port chosen.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

int connectToLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // send may take only part of the data, so the loop advances by what was taken. A signal's
        // interruption is retried.
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool forwardReadable(int from, int to, size_t* counted)
{
    char buffer[16384];
    const ssize_t n = ::recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0)
        return false;
    // Having nothing to read right now is not a closed connection, so it counts as success.
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    // Counted as read from the source, before the send is tried.
    if (counted)
        *counted += static_cast<size_t>(n);
    return sendAll(to, buffer, static_cast<size_t>(n));
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // The socket is closed again, so another process may take the port before the caller binds it.
    return port;
}

bool waitForLoopbackPort(int port, int timeoutMs)
{
    return pollUntil(
        [port] {
            // Each try is a real connection, closed at once, which the server being waited for
            // will see.
            const int fd = connectToLoopback(port);
            if (fd < 0)
                return false;
            ::close(fd);
            return true;
        },
        timeoutMs);
}

} // namespace testsupport
