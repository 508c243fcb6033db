/*
 * Keeps a list of the sockets curl opens for the transfers given to watch(), so that the
 * connection about to carry a request can be found and probed. open() adds an entry and close()
 * drops it, both called by curl. keptConnectionIsSpoilt() asks the system for the two ends of each
 * listed descriptor and compares them with what the caller names. An entry's carried flag tells a
 * connection's first request from a later one, and the first check that matches the entry sets it.
 */
#include "curlsockets.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wirekit {

namespace {

// The two ends of a connected socket as text ("127.0.0.1", "::1") and ports.
struct Ends {
    int localPort = -1;
    std::string peerAddress;
    int peerPort = -1;
};

// The port is stored in network byte order: the bytes 0x1F 0x90 come out of ntohs as 8080 on any
// machine.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// A family that is neither IPv4 nor IPv6 takes the second branch, but inet_ntop then refuses it
// and the result is an empty string.
std::string addressOf(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address.ss_family == AF_INET
        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr)
        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
    return ::inet_ntop(address.ss_family, raw, text, sizeof text) ? std::string(text) : std::string();
}

Ends endsOf(curl_socket_t fd)
{
    Ends ends;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    // A socket that is not connected has no peer, so getpeername fails and the ports stay at -1,
    // which matches no real connection.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
        return ends;
    ends.localPort = portOf(local);
    ends.peerAddress = addressOf(peer);
    ends.peerPort = portOf(peer);
    return ends;
}

} // namespace

void CurlSockets::watch(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlSockets::open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    // Closing has to come through here as well: an entry left behind would describe whatever
    // socket gets the same descriptor number next.
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlSockets::close);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

curl_socket_t CurlSockets::open(void* self, curlsocktype purpose, curl_sockaddr* address)
{
    if (purpose != CURLSOCKTYPE_IPCXN)
        return CURL_SOCKET_BAD;
    // Not inherited by the programs the application starts.
    const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd != CURL_SOCKET_BAD)
        static_cast<CurlSockets*>(self)->m_sockets.push_back({fd, false});
    return fd;
}

int CurlSockets::close(void* self, curl_socket_t fd)
{
    auto& sockets = static_cast<CurlSockets*>(self)->m_sockets;
    // The entry goes before the descriptor does, because the system may hand out the number again
    // as soon as it is closed.
    sockets.erase(std::remove_if(sockets.begin(), sockets.end(), [fd](const Socket& s) { return s.fd == fd; }),
                  sockets.end());
    return ::close(fd);
}

bool CurlSockets::keptConnectionIsSpoilt(int localPort, const char* peerAddress, int peerPort)
{
    for (Socket& socket : m_sockets) {
        const Ends ends = endsOf(socket.fd);
        if (ends.localPort != localPort || ends.peerPort != peerPort || !peerAddress || ends.peerAddress != peerAddress)
            continue;
        if (!socket.carried) {
            socket.carried = true;  // a fresh connection: nothing came before our request
            return false;
        }
        // Unread bytes, or the end of the stream: either way no answer to what we send now.
        char byte;
        // The peek leaves the byte in place and does not wait. A result of 1 means unread data, 0
        // the end of the stream, and -1 with EAGAIN a quiet connection that may be used; another
        // error counts as spoilt.
        const ssize_t peeked = ::recv(socket.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return peeked >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // A connection that matches no entry is not refused.
    return false;
}

} // namespace wirekit
