/*
 * A mutex guards the flag that set raises and wait consumes.
 */
#include "autoresetevent.h"

void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_set = true;
    }
    m_signalled.notify_one();
}

void AutoResetEvent::wait()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate covers an earlier set and spurious wakeups alike.
    m_signalled.wait(guard, [this] { return m_set; });
    m_set = false;
}

void AutoResetEvent::reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_set = false;
}
