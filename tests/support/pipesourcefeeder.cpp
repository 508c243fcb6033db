#include "pipesourcefeeder.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testsupport {

namespace {

// A FIFO whose reader is gone would block an open for writing for ever.
constexpr int kOpenTimeoutMs = 5000;
// As a sound server's own threads run, and the program's audio thread.
constexpr int kPriority = 5;

int openForWriting(const std::string& path, std::atomic<bool>& stop)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenTimeoutMs);
    while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
        // Non-blocking: fails with ENXIO until a reader has it open, and
        // its writes never hold the thread.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno != ENXIO && errno != ENOENT)
            return -1;
        ::usleep(10000);
    }
    return -1;
}

} // namespace

PipeSourceFeeder::PipeSourceFeeder(std::string fifo, int rateHz, double toneHz, int pieceMs)
    : m_fifo(std::move(fifo)), m_rateHz(rateHz), m_toneHz(toneHz), m_pieceMs(pieceMs > 0 ? pieceMs : 10)
{
    m_thread = std::thread(&PipeSourceFeeder::run, this);
}

PipeSourceFeeder::~PipeSourceFeeder()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

void PipeSourceFeeder::run()
{
    // A device's driver hands its sound on promptly, whatever else the
    // machine does: real-time priority where the system grants it.
    sched_param priority{};
    priority.sched_priority = kPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    // A pipe source taken away while it is fed ends the feeding, not the
    // test program: its writes then fail with EPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const int fd = openForWriting(m_fifo, m_stop);
    if (fd < 0) {
        m_failed.store(true);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::vector<int16_t> piece;
    long long frame = 0;
    for (long long k = 1; !m_stop.load(); ++k) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(k * m_pieceMs));
        const long long end = k * m_pieceMs * m_rateHz / 1000;
        piece.resize(size_t(end - frame));
        for (long long n = frame; n < end; ++n)
            piece[size_t(n - frame)] =
                int16_t(std::lround(0.5 * 32767.0 * std::sin(2.0 * M_PI * m_toneHz * double(n) / m_rateHz)));
        frame = end;
        const char* bytes = reinterpret_cast<const char*>(piece.data());
        size_t left = piece.size() * sizeof(int16_t);
        while (left > 0 && !m_stop.load()) {
            // Bounded, so that a reader that stopped reading does not hold
            // the thread (and the test's end) for ever.
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, 100) <= 0)
                continue;
            const ssize_t written = ::write(fd, bytes, left);
            if (written < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (written <= 0) {
                m_failed.store(true);
                ::close(fd);
                return;
            }
            bytes += written;
            left -= size_t(written);
        }
    }
    ::close(fd);
}

} // namespace testsupport
