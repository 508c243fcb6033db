#pragma once
// A viewer of a live stream on the local RTMP server, on a thread of its
// own: it notes when each video packet arrives, decodes the pictures, reads
// the time code painted on the screen in them, and so measures how long the
// screen took to reach the server. A picture's arrival is that of its own
// packet (matched by time stamp), so the viewer's decoding delay is not
// counted.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class StreamWatcher {
public:
    struct Figures {
        int samples = 0;
        int unreadable = 0;  // decoded pictures whose time code did not read
        double medianMs = 0;
        double p95Ms = 0;
    };

    // Plays `url` from now on; the time code lies at (codeX, codeY) of the
    // picture. Pictures that arrive in the first `warmUpSeconds` are not
    // counted: the player takes its start up in one burst.
    StreamWatcher(std::string url, int codeX, int codeY, double warmUpSeconds);
    ~StreamWatcher();
    StreamWatcher(const StreamWatcher&) = delete;
    StreamWatcher& operator=(const StreamWatcher&) = delete;

    // Ends playing (joins the thread).
    void stop();
    Figures figures() const;
    // CPU time the viewer's thread has used so far, so that measurements of
    // the process can leave it out.
    double cpuSeconds() const;
    // Why nothing was measured, when nothing was.
    std::string failure() const;

private:
    void run();
    void watch();
    void fail(const std::string& why);

    const std::string m_url;
    const int m_codeX;
    const int m_codeY;
    const double m_warmUpSeconds;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_cpuSeconds{0};  // once the thread has ended
    std::atomic<bool> m_ended{false};
    mutable std::mutex m_lock;  // guards what follows
    std::vector<double> m_latenciesMs;
    int m_unreadable = 0;
    std::string m_failure;
    std::thread m_thread;  // last: started once everything above exists
};
