#pragma once
// An event that wakes one waiter and then resets itself. Setting it while
// nobody waits keeps it signalled for the next wait; several sets before a
// wait count as one.

#include <condition_variable>
#include <mutex>

class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void set();
    // Blocks until the event is signalled, then clears it.
    void wait();
    // Clears a pending signal.
    void reset();

private:
    std::mutex m_lock;
    std::condition_variable m_signalled;
    bool m_set = false;
};
