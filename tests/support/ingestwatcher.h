#pragma once
// A viewer at the RTMP ingest: plays a live from the local server on a
// thread of its own and notes when each packet of each stream arrives, so a
// test sees the pace the stream reaches the server at (a stall, a burst)
// rather than its time stamps. It may start before the live does: it waits
// for the stream to be published.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class IngestWatcher {
public:
    struct Stream {
        int packets = 0;
        // The longest time between two packets' arrivals, and when (ms
        // since the stream's first packet) that gap ended.
        double longestGapMs = 0;
        double longestGapEndsAtMs = 0;
    };
    struct Figures {
        Stream video;
        Stream audio;
        std::string failure;  // why nothing was watched, when nothing was
    };

    explicit IngestWatcher(std::string url);
    ~IngestWatcher();
    IngestWatcher(const IngestWatcher&) = delete;
    IngestWatcher& operator=(const IngestWatcher&) = delete;

    // Ends playing (joins the thread); what came so far stays.
    void stop();
    Figures figures() const;

private:
    void watch();
    void note(bool video, double atMs);

    const std::string m_url;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;  // guards what follows
    Figures m_figures;
    double m_lastVideoMs = -1;
    double m_lastAudioMs = -1;
    double m_firstVideoMs = -1;
    double m_firstAudioMs = -1;
    std::thread m_thread;  // last: started once everything above exists
};

} // namespace testsupport
