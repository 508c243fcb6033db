/*
 * Reads the monotonic clock in whole milliseconds and shows the time between two readings as
 * zero-padded text.
 */
#include "liveclock.h"

#include <chrono>

LiveClock steadyLiveClock()
{
    return [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
}

QString formatLiveTime(uint64_t seconds)
{
    const QChar zero(u'0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg((seconds % 3600) / 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString elapsedLiveTime(uint64_t startMs, uint64_t nowMs)
{
    // The values are unsigned: without the test, an earlier nowMs would wrap round to a huge time.
    return formatLiveTime(nowMs > startMs ? (nowMs - startMs) / 1000 : 0);
}
