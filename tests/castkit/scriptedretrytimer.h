#pragma once
// A retry timer of the publisher helper whose delay passes when the test
// says so.

#include "retrytimer.h"

#include <gtest/gtest.h>

#include <functional>

class ScriptedTimer final : public RetryTimer {
public:
    void setTimeout(std::function<void()> timeout) override { m_timeout = std::move(timeout); }
    void start(int delayMs) override
    {
        m_active = true;
        m_delayMs = delayMs;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    int delayMs() const { return m_delayMs; }
    // The delay passes: an active timer fires.
    void fire()
    {
        ASSERT_TRUE(m_active) << "the timer does not run";
        m_active = false;
        m_timeout();
    }

private:
    std::function<void()> m_timeout;
    bool m_active = false;
    int m_delayMs = 0;
};
