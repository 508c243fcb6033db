#pragma once
// A microphone that hands over its sound in pieces, as network and virtual
// devices do: the FIFO of a PulseAudio pipe source (module-pipe-source,
// mono s16le) fed by a thread of its own with a tone at half scale, each
// piece written when its last sample is due on the monotonic clock. The
// pipe source reads in blocks of 64 KiB: a piece up to 740 ms is handed on
// whole.

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class PipeSourceFeeder {
public:
    // The pipe source's FIFO, its rate, the tone and the pieces' length.
    PipeSourceFeeder(std::string fifo, int rateHz, double toneHz, int pieceMs);
    // Stops the thread (the pipe source then hears end of file).
    ~PipeSourceFeeder();
    PipeSourceFeeder(const PipeSourceFeeder&) = delete;
    PipeSourceFeeder& operator=(const PipeSourceFeeder&) = delete;

    // The FIFO was opened and every piece so far written in full.
    bool ok() const { return !m_failed.load(); }

private:
    void run();

    const std::string m_fifo;
    const int m_rateHz;
    const double m_toneHz;
    const int m_pieceMs;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

} // namespace testsupport
