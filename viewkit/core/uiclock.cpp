/*
 * Implements the clock interface with real Qt timers. The clock hands out wrappers, each around a
 * QTimer that is a child of the given context, and the tick is connected with that same context as
 * receiver. One clock object, made on first use, serves the whole process.
 */
#include "uiclock.h"

#include <QPointer>
#include <QTimer>

namespace {

class QtTimer final : public UITimer {
public:
    QtTimer(QObject* context, int intervalMs, bool repeating, std::function<void()> tick)
        : m_timer(new QTimer(context))
    {
        m_timer->setInterval(intervalMs);
        m_timer->setSingleShot(!repeating);
        QObject::connect(m_timer, &QTimer::timeout, context, std::move(tick));
    }
    // A context that went first took its timer along.
    ~QtTimer() override { delete m_timer.data(); }

    void start() override
    {
        if (m_timer)
            m_timer->start();
    }
    void stop() override
    {
        if (m_timer)
            m_timer->stop();
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    // Turns null when the context deletes its child timer; start and stop then do nothing and
    // isActive answers false.
    QPointer<QTimer> m_timer;
};

class QtClock final : public UIClock {
public:
    std::unique_ptr<UITimer> makeTimer(QObject* context, int intervalMs, bool repeating,
                                       std::function<void()> tick) override
    {
        return std::make_unique<QtTimer>(context, intervalMs, repeating, std::move(tick));
    }
};

} // namespace

UIClock& qtClock()
{
    static QtClock clock;
    return clock;
}
