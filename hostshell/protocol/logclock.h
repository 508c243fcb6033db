#pragma once
// The clock by which the chat logs count their intervals: milliseconds of a
// monotonic clock. Tests hand a log a clock they drive.

#include <chrono>
#include <cstdint>
#include <functional>

namespace protocol {

using LogClock = std::function<int64_t()>;

// `clock`, or the steady clock when none is given.
inline LogClock orSteadyClock(LogClock clock)
{
    if (clock)
        return clock;
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

} // namespace protocol
