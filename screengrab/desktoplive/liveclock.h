#pragma once
// The millisecond clock the live-time and recording counters read, which
// tests replace, and the one way those counters show a duration.

#include <QString>

#include <cstdint>
#include <functional>

using LiveClock = std::function<uint64_t()>;

// Milliseconds of the monotonic clock.
LiveClock steadyLiveClock();

// "hh:mm:ss"; the hours take as many digits as they need.
QString formatLiveTime(uint64_t seconds);
// The whole seconds from startMs to nowMs as "hh:mm:ss" (00:00:00 for a
// clock that has not moved on).
QString elapsedLiveTime(uint64_t startMs, uint64_t nowMs);
