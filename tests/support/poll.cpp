/*
 * Repeats a check until it holds or a deadline on the monotonic clock passes.
 */
#include "poll.h"

#include <chrono>
#include <thread>

namespace testsupport {

bool pollUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& between)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // Checked after done(), so even a timeout of 0 looks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
    return true;
}

} // namespace testsupport
