#pragma once
// A live read from an RTMP ingest as a viewer reads it (libavformat): opened
// within a time-out, then read until the live ends or the reader is told to
// stop. The stop ends any wait of the open or of a read at once.

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace testsupport {

class LiveInput {
public:
    // How much of the live the open reads to learn its streams: `probeBytes`
    // and `analyzeMicroseconds` as libavformat takes them ("32" and "0" to
    // hand out packets as they come).
    struct Probe {
        const char* probeBytes;
        const char* analyzeMicroseconds;
    };

    LiveInput(const std::string& url, const std::atomic<bool>& stop, std::chrono::seconds openTimeout,
              const Probe& probe);
    LiveInput(const LiveInput&) = delete;
    LiveInput& operator=(const LiveInput&) = delete;

    // Null when the live did not open in time, or the reader was stopped.
    AVFormatContext* get() const { return m_input.get(); }
    // The open is over: from now on only the stop ends a read.
    void withoutDeadline() { m_deadline = Clock::time_point::max(); }

private:
    using Clock = std::chrono::steady_clock;
    struct InputCloser {
        void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
    };
    static int interrupted(void* opaque);

    const std::atomic<bool>& m_stop;
    Clock::time_point m_deadline;
    std::unique_ptr<AVFormatContext, InputCloser> m_input;
};

} // namespace testsupport
