#pragma once
// How late a sound device's deliveries arrive, as a reader beside the
// program sees them: a record stream of its own on the same PulseAudio
// source, read in 10 ms fragments on a thread of its own (at real-time
// priority where the system grants it, as the program's audio thread runs).
// A fragment's lateness is how far behind the device's pace it arrived: its
// arrival less its place in the stream, against the least such of the
// seconds before (the device's clock may be a little off its rate). A
// delivery the device or a loaded sound server made late shows here as in
// the program; one that only the program took late does not. So a test tells
// the source's faults from the program's own.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class SoundArrivals {
public:
    // A run of fragments that came late: when its latest came, on
    // CLOCK_MONOTONIC, and the most late of them.
    struct Late {
        int64_t atNs = 0;
        double ms = 0;
    };

    // Reads `source` of the server PULSE_SERVER names from now on; with a
    // tone, also how loud it is in each fragment, to tell its onsets.
    explicit SoundArrivals(std::string source, double toneHz = 0);
    ~SoundArrivals();
    SoundArrivals(const SoundArrivals&) = delete;
    SoundArrivals& operator=(const SoundArrivals&) = delete;

    void stop();
    // The runs of fragments later than minMs, in order.
    std::vector<Late> lateBy(double minMs) const;
    // How late the latest fragment that came within withinNs of atNs was.
    double latenessNear(int64_t atNs, int64_t withinNs) const;
    // Where the tone began after a quiet of at least quietMs, on the
    // device's pace (its arrival less its lateness), to a fragment.
    std::vector<int64_t> onsetsNs(double level, double quietMs) const;
    // Why nothing was read, when nothing was.
    std::string failure() const;

private:
    struct Read {
        int64_t atNs;
        double behindMs;  // its arrival less its place in the stream
        float tone;       // the tone's amplitude in it
    };
    void run();
    // Each read's lateness against the device's pace before it.
    std::vector<double> latenesses() const;

    const std::string m_source;
    const double m_toneHz;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;  // guards what follows
    std::vector<Read> m_reads;
    std::string m_failure;
    std::thread m_thread;  // last: started once everything above exists
};

} // namespace testsupport
