#pragma once
// The one way tests wait for something another thread, a child process or
// the event loop makes true: look, and look again until it holds.

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace testsupport {

// Between two looks, unless the caller has other work to do there.
constexpr int kPollIntervalMs = 5;

// Tests `done` until it holds (true) or `timeoutMs` has passed (false).
// `between` runs between two looks (one slice of the Qt event loop, say);
// without it the thread sleeps kPollIntervalMs.
bool pollUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& between = {});

inline bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      const std::function<void()>& between = {})
{
    return pollUntil(done, static_cast<int>(timeout.count()), between);
}

// True while the thread `tid` of this process sleeps: blocked on a lock, a
// condition variable, a join or a sleep, not running. A test waits for this
// before it releases what that thread waits for, so that it really waited.
bool threadIsBlocked(pid_t tid);

} // namespace testsupport
