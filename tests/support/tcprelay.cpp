#include "tcprelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

namespace {

// Small buffers on the relay's side, so a pause is felt by the sender soon.
constexpr int kSocketBufferBytes = 16384;

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void smallBuffers(int fd)
{
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
}

struct Pair {
    int client = -1;
    int server = -1;
};

void closePair(Pair& pair)
{
    if (pair.client >= 0)
        ::close(pair.client);
    if (pair.server >= 0)
        ::close(pair.server);
    pair = Pair{};
}

// Forwards what is readable; false once either side is closed.
bool forward(int from, int to)
{
    char buffer[16384];
    const ssize_t n = ::recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    ssize_t sent = 0;
    while (sent < n) {
        const ssize_t m = ::send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (m <= 0)
            return false;
        sent += m;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(int targetPort) : m_targetPort(targetPort)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return;
    smallBuffers(m_listenFd);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 8) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wakeFds, O_CLOEXEC) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&TcpRelay::run, this);
}

TcpRelay::~TcpRelay()
{
    m_stop = true;
    if (m_wakeFds[1] >= 0)
        (void)!::write(m_wakeFds[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listenFd, m_wakeFds[0], m_wakeFds[1]})
        if (fd >= 0)
            ::close(fd);
}

void TcpRelay::run()
{
    std::vector<Pair> pairs;
    while (!m_stop) {
        if (m_cut) {
            for (Pair& pair : pairs)
                closePair(pair);
            pairs.clear();
        }
        std::vector<pollfd> fds{{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        for (const Pair& pair : pairs) {
            fds.push_back({pair.client, static_cast<short>(m_paused ? 0 : POLLIN), 0});
            fds.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 20) < 0)
            continue;
        // Only the pairs that were polled; one accepted below waits a round.
        const size_t polled = pairs.size();
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                if (m_cut) {
                    ::close(client);
                } else {
                    smallBuffers(client);
                    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in target = loopbackAddress(m_targetPort);
                    if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
                        pairs.push_back({client, server});
                    } else {
                        ::close(client);
                        if (server >= 0)
                            ::close(server);
                    }
                }
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            const pollfd& client = fds[2 + 2 * i];
            const pollfd& server = fds[3 + 2 * i];
            bool alive = true;
            if (!m_paused && (client.revents & (POLLIN | POLLHUP | POLLERR)))
                alive = forward(pairs[i].client, pairs[i].server);
            if (alive && (server.revents & (POLLIN | POLLHUP | POLLERR)))
                alive = forward(pairs[i].server, pairs[i].client);
            if (!alive)
                closePair(pairs[i]);
        }
        std::vector<Pair> open;
        for (const Pair& pair : pairs)
            if (pair.client >= 0)
                open.push_back(pair);
        pairs.swap(open);
    }
    for (Pair& pair : pairs)
        closePair(pair);
}

} // namespace testsupport
