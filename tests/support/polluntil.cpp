/*
 * Waits by polling a condition, and reads a thread's state from /proc as one such condition.
 */
#include "polluntil.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

bool pollUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& between)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // The time is checked only between looks, so a slow done() or between() can overrun
        // timeoutMs.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
    return true;
}

bool threadIsBlocked(pid_t tid)
{
    // "<tid> (<name>) <state> ...": the state follows the last ')'.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    // A thread that has ended has no stat file and counts as not blocked.
    if (!std::getline(stat, line))
        return false;
    const size_t nameEnd = line.rfind(')');
    // In "12 (a) b) S 1" the last ')' is at 7 and the state at 9.
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
}

} // namespace testsupport
