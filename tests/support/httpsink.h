#pragma once
// A small HTTP server on a free loopback port that takes request bodies and
// answers every request with one status, measuring what it received. Bodies
// can be read at a limited rate, to play a link of known speed.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace testsupport {

class HttpSink {
public:
    explicit HttpSink(int status = 204, int64_t readBytesPerSecond = 0);
    ~HttpSink();
    HttpSink(const HttpSink&) = delete;
    HttpSink& operator=(const HttpSink&) = delete;

    bool isListening() const { return m_listenFd >= 0; }
    int port() const { return m_port; }

    int requests() const { return m_requests.load(); }
    int64_t bodyBytes() const { return m_bodyBytes.load(); }
    // Body bytes per second from the first request's start to the end of the
    // last body; 0 before any request completed.
    double measuredBytesPerSecond() const;

private:
    void run();
    void serve(int fd);

    int m_status;
    int64_t m_rate;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<int64_t> m_bodyBytes{0};
    mutable std::mutex m_lock;
    int64_t m_firstStartNs = 0;
    int64_t m_lastEndNs = 0;
    std::thread m_thread;
};

} // namespace testsupport
