#include "reconnectclock.h"

#include <QTimer>

namespace {

class TimerReconnectClock final : public ReconnectClock {
public:
    // The timer lives on the thread that makes it, the context's.
    explicit TimerReconnectClock(QObject* context)
    {
        // A coarse timer may fire 5 % early: the connect and idle bounds
        // counted in its intervals would then be shorter than they say.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, context, [this] {
            if (m_tick)
                m_tick();
        });
    }
    void setTick(std::function<void()> tick) override { m_tick = std::move(tick); }
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }
    bool isRunning() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

} // namespace

std::unique_ptr<ReconnectClock> timerReconnectClock(QObject* context)
{
    return std::make_unique<TimerReconnectClock>(context);
}
