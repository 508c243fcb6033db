#pragma once
// One thread at a time uses the encoder's output buffers and calls the
// frame's receivers: the frame path waits for its turn, a stop waits for it
// at most a given time. A lock with a time-out of its own would do, but
// ThreadSanitizer cannot follow std::timed_mutex's timed lock.

#include <chrono>
#include <condition_variable>
#include <mutex>

class FrameTurn {
public:
    void take()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_freed.wait(guard, [this] { return !m_busy; });
        m_busy = true;
    }
    // False when the turn did not come within `limit`.
    bool takeWithin(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_freed.wait_for(guard, limit, [this] { return !m_busy; }))
            return false;
        m_busy = true;
        return true;
    }
    void give()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_busy = false;
        }
        m_freed.notify_one();
    }

    // Holds a turn for a scope.
    class Held {
    public:
        explicit Held(FrameTurn& turn) : m_turn(turn) { m_turn.take(); }
        // A turn already taken.
        Held(FrameTurn& turn, std::adopt_lock_t) : m_turn(turn) {}
        ~Held() { m_turn.give(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        FrameTurn& m_turn;
    };

private:
    std::mutex m_lock;
    std::condition_variable m_freed;
    bool m_busy = false;
};
