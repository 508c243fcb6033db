#pragma once
// A TCP relay on a free loopback port in front of a server, for tests that
// play a bad network: it forwards both ways until paused (it stops reading,
// so the sender's writes fill the socket buffers and then block) or cut (all
// its connections are closed). It can also hold new connects: it stops
// accepting and fills its accept queue itself, so the kernel drops every
// further handshake and a client's connect hangs in its connecting state, as
// one to a black-holed server does. And it can drop each link once its
// client has sent a set number of bytes, as an ingest that takes every
// link and closes it soon after. Or it can make its links vanish, as over a
// route whose packets are lost: nothing sent on them is answered any more.

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace testsupport {

class TcpRelay {
public:
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    bool isListening() const { return m_listenFd >= 0; }
    int port() const { return m_port; }

    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    void cut() { m_cut = true; }
    // From the return on, connects to the relay hang (links already made go
    // on); release lets the held ones and new ones through again. False
    // when the accept queue could not be filled.
    bool holdConnects();
    void releaseConnects();
    // From now on each link is closed once its client has sent `bytes`
    // (0: never); droppedLinks() counts those closed so.
    void dropEachLinkAfter(size_t bytes) { m_dropAfterBytes = bytes; }
    int droppedLinks() const { return m_dropped.load(); }
    // From the return on, the links made so far vanish: the relay's end of
    // each drops whatever arrives before TCP sees it (a socket filter), so
    // not even the kernel acknowledges it, and is neither read nor written
    // again; it stays open until the relay ends, so no close is seen
    // either. Links made later are relayed as usual. False when a link
    // could not be made so.
    bool vanishLinks();

private:
    void run();
    // On the relay's thread: fills the accept queue with its own connects,
    // and empties it again, giving back the clients' connections.
    bool fillAcceptQueue();
    std::vector<int> emptyAcceptQueue();
    void wake();

    int m_targetPort;
    int m_listenFd = -1;
    int m_port = 0;
    int m_wakeFds[2] = {-1, -1};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_dropAfterBytes{0};
    std::atomic<int> m_dropped{0};
    // Asked for by the test (a count of requests), then done by the relay's
    // thread, which counts the requests it has handled.
    std::atomic<int> m_vanishWanted{0};
    std::atomic<int> m_vanishDone{0};
    std::atomic<bool> m_vanishFailed{false};
    // Asked for by the test, then made so by the relay's thread.
    enum class Hold { Open, Holding, Failed };
    std::atomic<bool> m_holdWanted{false};
    std::atomic<Hold> m_hold{Hold::Open};
    // The relay's own connects that fill its accept queue, and their ports
    // (the relay's thread only).
    std::vector<int> m_fillers;
    std::vector<int> m_fillerPorts;
    std::thread m_thread;
};

} // namespace testsupport
