/*
 * One thread owns the links and does all accepting, forwarding and closing. The test's calls set
 * atomics; those that must take hold before they return also write to a pipe that wakes the
 * thread, then wait up to 10 seconds for its answer. Each round of run() first carries out what
 * was asked (cut, vanish, hold or release), then polls for at most 20 ms and forwards, so a flag
 * set without a wake is seen soon too.
 */
#include "tcprelay.h"

#include "loopback.h"
#include "polluntil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <vector>

namespace testsupport {

namespace {

// Small buffers on the relay's side, so a pause is felt by the sender soon.
constexpr int kSocketBufferBytes = 16384;
// The listening socket's backlog: the kernel queues about this many
// connections before it drops handshakes.
constexpr int kBacklog = 8;
// A connect of the relay's own to loopback completes at once while the
// queue has room; one that has not after this long hangs.
constexpr int kFillerConnectMs = 300;
// A bound of 32 connects, so a queue that never fills ends in failure and not in an endless loop.
constexpr int kMaxFillers = 4 * kBacklog;
constexpr auto kHoldChangeTimeout = std::chrono::seconds(10);

void smallBuffers(int fd)
{
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
}

// What arrives for `fd` is dropped before TCP takes it in: no data, no
// acknowledgement, no answer to a probe, as if the packets were lost.
bool dropEverythingArriving(int fd)
{
    // A filter's return value is how many bytes of the packet to keep; 0 discards it whole.
    sock_filter dropAll[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    const sock_fprog program{static_cast<unsigned short>(std::size(dropAll)), dropAll};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// A client of -1 marks a closed pair, which run() sweeps out at the end of its round. A vanished
// pair keeps its descriptors open but is neither polled nor forwarded.
struct Pair {
    int client = -1;
    int server = -1;
    size_t fromClient = 0;
    bool vanished = false;
};

void closePair(Pair& pair)
{
    if (pair.client >= 0)
        ::close(pair.client);
    if (pair.server >= 0)
        ::close(pair.server);
    pair = Pair{};
}

} // namespace

TcpRelay::TcpRelay(int targetPort) : m_targetPort(targetPort)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return;
    // Set before listening: accepted sockets inherit the sizes, and TCP settles its window scaling
    // in the handshake, before accept returns.
    smallBuffers(m_listenFd);
    m_port = listenOnLoopback(m_listenFd, kBacklog);
    if (m_port == 0 || ::pipe2(m_wakeFds, O_CLOEXEC) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        m_port = 0;
        return;
    }
    // Started last, as run() uses the port and both ends of the pipe. After a failure above there
    // is no thread and isListening() is false.
    m_thread = std::thread(&TcpRelay::run, this);
}

TcpRelay::~TcpRelay()
{
    m_stop = true;
    wake();
    // The thread polls these descriptors and changes m_fillers, so it must have ended before they
    // are closed. Fillers are left here only when a hold was not released.
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : m_fillers)
        ::close(fd);
    for (int fd : {m_listenFd, m_wakeFds[0], m_wakeFds[1]})
        if (fd >= 0)
            ::close(fd);
}

// The byte stays in the pipe until read, so a wake that comes just before the poll still ends it.
void TcpRelay::wake()
{
    if (m_wakeFds[1] >= 0)
        (void)!::write(m_wakeFds[1], "x", 1);
}

// Failed ends the wait as well as Holding. After a failure releaseConnects() has to come before
// another try, since run() fills the queue only from Open.
bool TcpRelay::holdConnects()
{
    m_holdWanted = true;
    wake();
    pollUntil([this] { return m_hold != Hold::Open; }, kHoldChangeTimeout);
    return m_hold == Hold::Holding;
}

bool TcpRelay::vanishLinks()
{
    // Each call waits for its own number: if requests 1 and 2 are handled in one round,
    // m_vanishDone becomes 2 and answers both.
    const int request = ++m_vanishWanted;
    wake();
    pollUntil([&] { return m_vanishDone >= request; }, kHoldChangeTimeout);
    return m_vanishDone >= request && !m_vanishFailed;
}

void TcpRelay::releaseConnects()
{
    m_holdWanted = false;
    wake();
    // Open is set only after the clients that waited in the queue were handed on.
    pollUntil([this] { return m_hold == Hold::Open; }, kHoldChangeTimeout);
}

bool TcpRelay::fillAcceptQueue()
{
    // Connects of its own until one hangs: the queue is full then, whatever
    // the kernel counts into it.
    const sockaddr_in address = loopbackAddress(m_port);
    for (int i = 0; i < kMaxFillers; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        // Kept before the connect, so that whichever way this ends the descriptor is closed by
        // emptyAcceptQueue() or the destructor.
        m_fillers.push_back(fd);
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if ((::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            return false;
        // The port is how emptyAcceptQueue() tells the relay's own connects from a client's.
        m_fillerPorts.push_back(ntohs(local.sin_port));
        pollfd done{fd, POLLOUT, 0};
        // 0 is the timeout: the connect neither completed nor failed within 300 ms, so it hangs.
        // It stays open among the fillers.
        if (::poll(&done, 1, kFillerConnectMs) == 0)
            return true;
        // A failed connect makes the socket writable too; only SO_ERROR tells it from a completed
        // one.
        int error = 0;
        socklen_t errorLength = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0)
            return false;
    }
    return false;
}

std::vector<int> TcpRelay::emptyAcceptQueue()
{
    std::vector<int> clients;
    for (;;) {
        pollfd waiting{m_listenFd, POLLIN, 0};
        // Looks without waiting: the listening socket is a blocking one, and accept4 on an empty
        // queue would stop the relay's thread.
        if (::poll(&waiting, 1, 0) != 1)
            break;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0)
            break;
        const int peerPort = ntohs(peer.sin_port);
        if (std::find(m_fillerPorts.begin(), m_fillerPorts.end(), peerPort) != m_fillerPorts.end())
            ::close(fd);
        else
            clients.push_back(fd);
    }
    for (int fd : m_fillers)
        ::close(fd);
    m_fillers.clear();
    m_fillerPorts.clear();
    return clients;
}

void TcpRelay::run()
{
    std::vector<Pair> pairs;
    const auto relayTo = [&](int client) {
        // Nothing resets m_cut, so after cut() a new client is still accepted but closed at once.
        if (m_cut) {
            ::close(client);
            return;
        }
        smallBuffers(client);
        const int server = connectToLoopback(m_targetPort);
        if (server >= 0)
            pairs.push_back({client, server});
        else
            ::close(client);
    };
    while (!m_stop) {
        if (m_cut) {
            for (Pair& pair : pairs)
                closePair(pair);
            pairs.clear();
        }
        if (const int wanted = m_vanishWanted; m_vanishDone < wanted) {
            bool allVanished = true;
            for (Pair& pair : pairs) {
                // The call stands before the &&, so one link's failure does not keep the filter
                // from the rest.
                if (!pair.vanished)
                    allVanished = dropEverythingArriving(pair.client) && allVanished;
                pair.vanished = true;
            }
            // Stored before m_vanishDone, so a waiting vanishLinks() that sees its request done
            // also sees how it went.
            m_vanishFailed = !allVanished;
            m_vanishDone = wanted;
        }
        if (m_holdWanted && m_hold == Hold::Open) {
            m_hold = fillAcceptQueue() ? Hold::Holding : Hold::Failed;
        } else if (!m_holdWanted && m_hold != Hold::Open) {
            for (const int client : emptyAcceptQueue())
                relayTo(client);
            m_hold = Hold::Open;
        }
        // Nothing is accepted during a hold, as each accept would free a place in the full queue.
        const bool accepting = m_hold == Hold::Open;
        std::vector<pollfd> fds{{m_listenFd, static_cast<short>(accepting ? POLLIN : 0), 0},
                                {m_wakeFds[0], POLLIN, 0}};
        // Pair i has entries 2 + 2i and 3 + 2i: the first pair 2 and 3, the second 4 and 5. A
        // pause stops reading from the client only; what the server sends still goes through.
        for (const Pair& pair : pairs) {
            // A negative descriptor is not polled: a vanished link's hang-up
            // must not wake the relay for ever.
            fds.push_back({pair.vanished ? -1 : pair.client, static_cast<short>(m_paused ? 0 : POLLIN), 0});
            fds.push_back({pair.vanished ? -1 : pair.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 20) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            char woken[64];
            (void)!::read(m_wakeFds[0], woken, sizeof woken);
        }
        // Only the pairs that were polled; one accepted below waits a round.
        const size_t polled = pairs.size();
        if (accepting && (fds[0].revents & POLLIN)) {
            const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                relayTo(client);
        }
        for (size_t i = 0; i < polled; ++i) {
            if (pairs[i].vanished)
                continue;
            const pollfd& client = fds[2 + 2 * i];
            const pollfd& server = fds[3 + 2 * i];
            bool alive = true;
            // poll reports hang-ups and errors even when asked for nothing, so the pause is tested
            // here again.
            if (!m_paused && (client.revents & (POLLIN | POLLHUP | POLLERR)))
                alive = forwardReadable(pairs[i].client, pairs[i].server, &pairs[i].fromClient);
            if (alive && (server.revents & (POLLIN | POLLHUP | POLLERR)))
                alive = forwardReadable(pairs[i].server, pairs[i].client);
            const size_t dropAfter = m_dropAfterBytes;
            // Checked after forwarding, so a link can pass the limit by part of a read: at a limit
            // of 1000, a count going from 800 to 1300 is sent on before the close.
            if (alive && dropAfter > 0 && pairs[i].fromClient >= dropAfter) {
                alive = false;
                ++m_dropped;
            }
            if (!alive)
                closePair(pairs[i]);
        }
        // Closed pairs are removed only now, so that the indices above keep matching fds.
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
