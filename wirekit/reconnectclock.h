#pragma once
// The pace of a TcpConnection's reconnection attempts: once started, it ticks
// every interval until stopped. The connection's own runs on a QTimer of the
// connection's thread; tests hand in one they tick themselves, so the pace is
// checked without waiting for it.

#include "wirekit_global.h"

#include <functional>
#include <memory>

class QObject;

class WIREKIT_EXPORT ReconnectClock {
public:
    virtual ~ReconnectClock() = default;
    // What a tick runs, on the connection's thread. Set once, before start().
    virtual void setTick(std::function<void()> tick) = 0;
    // Starts ticking every intervalMs; a running clock starts its interval again.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Ticks from a QTimer on the thread of `context`.
WIREKIT_EXPORT std::unique_ptr<ReconnectClock> timerReconnectClock(QObject* context);
