#pragma once
// A connection to the PulseAudio server that stands in for the Windows
// device enumerator: a plain (not threaded) main loop with its context.
// The thread that uses the connection iterates it; libpulse starts no
// thread of its own, so the audio thread stays the only one. Several
// streams may share one connection: their thread then looks at the server
// once for all of them, and each look (the loop's wake-up pipe drained, a
// poll, the dispatch) and each batch of memory blocks given back to the
// server costs a few system calls per connection.

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class PulseConnection {
public:
    PulseConnection() = default;
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects to the server named by PULSE_SERVER (or the user's default)
    // without spawning one; false with error set when it is not ready within
    // timeoutMs.
    bool connect(unsigned timeoutMs, std::string* error);
    void disconnect();
    bool isReady() const;

    pa_context* context() const { return m_context.get(); }
    // pa_strerror of the context's last error.
    std::string lastError() const;

    // Dispatches what is pending without waiting, unless it did so less
    // than intervalNs before nowNs; false then.
    bool poll(uint64_t nowNs, uint64_t intervalNs);
    // Counts the dispatches: what a stream had received after dispatch n
    // can only have grown after a later one.
    uint64_t dispatches() const { return m_dispatches; }
    // Iterates until done() answers true, the connection fails or timeoutMs
    // pass; answers done().
    template <class Done>
    bool waitFor(Done done, unsigned timeoutMs);
    // Waits for an operation to finish and unreferences it; false when it
    // did not (or op is null).
    bool waitOperation(pa_operation* op, unsigned timeoutMs);

private:
    struct MainloopFree {
        void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
    };
    struct ContextUnref {
        void operator()(pa_context* context) const;
    };

    // One poll of at most waitMs; false when the loop failed.
    bool iterateOnce(unsigned waitMs);

    // Declared first: the context goes before its loop.
    std::unique_ptr<pa_mainloop, MainloopFree> m_mainloop;
    std::unique_ptr<pa_context, ContextUnref> m_context;
    uint64_t m_dispatches = 0;
    uint64_t m_lastPollNs = 0;
};

template <class Done>
bool PulseConnection::waitFor(Done done, unsigned timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (!m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context.get())))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !iterateOnce(static_cast<unsigned>(left)))
            return done();
    }
    return true;
}
