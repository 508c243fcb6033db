#pragma once
// A TcpConnection's clock that ticks only when the test says so, so that
// retries, connect bounds and idle links are tested without waiting for them.

#include "reconnectclock.h"

#include <functional>

namespace testsupport {

class ScriptedReconnectClock final : public ReconnectClock {
public:
    void setTick(std::function<void()> tick) override { m_tick = std::move(tick); }
    void start(int intervalMs) override
    {
        m_running = true;
        m_intervalMs = intervalMs;
    }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

    int intervalMs() const { return m_intervalMs; }
    // One interval passes: a running clock ticks.
    void tick()
    {
        if (m_running && m_tick)
            m_tick();
    }

private:
    std::function<void()> m_tick;
    bool m_running = false;
    int m_intervalMs = 0;
};

} // namespace testsupport
