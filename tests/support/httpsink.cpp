/*
 * Takes HTTP requests on a loopback port, reads their bodies at a chosen pace, discards them and
 * answers with a fixed status. One thread serves one connection at a time, so requests never
 * overlap. Each finished request adds to the totals from which measuredBytesPerSecond() works out
 * the speed.
 */
#include "httpsink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <strings.h>

namespace testsupport {

namespace {

// A steady clock, so that setting the system time can't bend the pacing or the measured speed.
int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

HttpSink::HttpSink(int status, int64_t readBytesPerSecond) : m_status(status), m_rate(readBytesPerSecond)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return;
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port is left at 0, so the system picks a free one and getsockname() reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    // Started last, once the socket listens and the port is known; after a failure above there is
    // no thread, hence the joinable() check in the destructor.
    m_thread = std::thread(&HttpSink::run, this);
}

HttpSink::~HttpSink()
{
    // The thread is joined before the socket closes, so it never polls a closed descriptor.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

double HttpSink::measuredBytesPerSecond() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // No request has finished yet. Otherwise the span runs from the first request's start to the
    // last one's end, pauses included: 1000000 bytes in 0.5 s give 2000000.
    if (m_lastEndNs <= m_firstStartNs)
        return 0;
    return static_cast<double>(m_bodyBytes.load()) * 1e9 / static_cast<double>(m_lastEndNs - m_firstStartNs);
}

void HttpSink::run()
{
    while (!m_stop) {
        pollfd pfd{m_listenFd, POLLIN, 0};
        // The short time-out lets the loop look at m_stop even when nobody connects.
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            serve(fd);
            ::close(fd);
        }
    }
}

void HttpSink::serve(int fd)
{
    // One request per connection, as the speed test sends them.
    const int64_t startNs = nowNs();
    std::string head;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos && !m_stop) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<size_t>(n));
        // The whole head is searched each time, since the blank line may be split between two
        // reads.
        headEnd = head.find("\r\n\r\n");
    }
    if (headEnd == std::string::npos)
        return;
    int64_t contentLength = 0;
    // Looks only behind line ends, which passes over the request line, and in any letter case. The
    // result is the position just after the colon; without the header the body counts as empty.
    const size_t lengthPos = [&head] {
        for (size_t pos = 0; (pos = head.find("\r\n", pos)) != std::string::npos; pos += 2)
            if (strncasecmp(head.c_str() + pos + 2, "Content-Length:", 15) == 0)
                return pos + 2 + 15;
        return std::string::npos;
    }();
    if (lengthPos != std::string::npos)
        contentLength = std::atoll(head.c_str() + lengthPos);
    // The last read may have brought part of the body: 300 bytes with headEnd at 196 leave 100
    // after the four-byte separator.
    int64_t received = static_cast<int64_t>(head.size() - headEnd - 4);
    while (received < contentLength && !m_stop) {
        if (m_rate > 0) {
            // Pace the reading: the sender sees a link of this speed.
            const int64_t dueNs = startNs + received * 1000000000 / m_rate;
            const int64_t waitNs = dueNs - nowNs();
            if (waitNs > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
        }
        const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof buffer, contentLength - received));
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, want, 0);
        // A sender that closes early gets no reply, and its request enters none of the totals.
        if (n <= 0)
            return;
        received += n;
    }
    const std::string reply = "HTTP/1.1 " + std::to_string(m_status) + " " + reasonOf(m_status) +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    const int64_t endNs = nowNs();
    m_bodyBytes += received;
    ++m_requests;
    std::lock_guard<std::mutex> guard(m_lock);
    // Zero marks that no request has finished; the first start then stays while the end moves on
    // with each request.
    if (m_firstStartNs == 0)
        m_firstStartNs = startNs;
    m_lastEndNs = endNs;
}

} // namespace testsupport
