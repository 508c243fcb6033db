#include "monotonicwaiter.h"

#include "timeunits.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <cerrno>
#include <ctime>

namespace kxplat {

MonotonicWaiter::MonotonicWaiter()
    : m_timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

uint64_t MonotonicWaiter::nowNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

bool MonotonicWaiter::waitUntilNs(uint64_t deadlineNs)
{
    if (!isValid())
        return false;
    // An all-zero it_value disarms a timerfd instead of arming it.
    if (deadlineNs == 0)
        deadlineNs = 1;
    itimerspec spec {};
    spec.it_value.tv_sec = static_cast<time_t>(deadlineNs / kNsPerSecond);
    spec.it_value.tv_nsec = static_cast<long>(deadlineNs % kNsPerSecond);
    if (::timerfd_settime(m_timer.get(), TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
        return false;

    pollfd fds[2] = {{m_wake.get(), POLLIN, 0}, {m_timer.get(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The wake-up is never drained, so a cancelled waiter stays cancelled.
        if (fds[0].revents != 0)
            return false;
        if (fds[1].revents & POLLIN) {
            uint64_t expirations = 0;
            if (::read(m_timer.get(), &expirations, sizeof expirations) == sizeof expirations)
                return true;
            if (errno != EAGAIN && errno != EINTR)
                return false;
        }
    }
}

void MonotonicWaiter::cancel()
{
    if (!m_wake.isValid())
        return;
    const uint64_t one = 1;
    // Fails only when the counter would overflow, and then it is signalled anyway.
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

} // namespace kxplat
