/*
 * Makes the reconnection's timers: the maker is looked up at every call, so replacing it affects
 * later timers only, and without one a single-shot QTimer is wrapped behind the interface.
 */
#include "retrytimer.h"

#include <QTimer>

namespace {

class QtRetryTimer final : public RetryTimer {
public:
    // The timer lives on the thread that makes it, the context's.
    explicit QtRetryTimer(QObject* context)
    {
        m_timer.setSingleShot(true);
        // The context as receiver ties the callback to its lifetime: once it is destroyed, a
        // timeout no longer runs m_timeout.
        QObject::connect(&m_timer, &QTimer::timeout, context, [this] {
            if (m_timeout)
                m_timeout();
        });
    }
    void setTimeout(std::function<void()> timeout) override { m_timeout = std::move(timeout); }
    void start(int delayMs) override { m_timer.start(delayMs); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_timeout;
};

RetryTimerMaker g_maker = nullptr;

} // namespace

void setRetryTimerMaker(RetryTimerMaker maker)
{
    g_maker = maker;
}

std::unique_ptr<RetryTimer> makeRetryTimer(QObject* context, RetryTimerRole role)
{
    if (g_maker)
        return g_maker(context, role);
    return std::make_unique<QtRetryTimer>(context);
}
