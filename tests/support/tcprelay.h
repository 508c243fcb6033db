#pragma once
// A TCP relay on a free loopback port in front of a server, for tests that
// play a bad network: it forwards both ways until paused (it stops reading,
// so the sender's writes fill the socket buffers and then block) or cut (all
// its connections are closed).

#include <atomic>
#include <thread>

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

private:
    void run();

    int m_targetPort;
    int m_listenFd = -1;
    int m_port = 0;
    int m_wakeFds[2] = {-1, -1};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testsupport
