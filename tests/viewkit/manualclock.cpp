/*
 * Runs timers on a time that is a plain number. The clock and its timers share one State: each
 * timer enters itself in the list there when made and leaves it when destroyed, and reads the
 * current time from it when started. Advancing picks the earliest due timer, sets the time to its
 * due moment and fires it, until nothing is due within the move.
 */
#include "manualclock.h"

#include "uitooltip.h"

#include <QList>
#include <QPointer>

#include <algorithm>

namespace viewkittest {

namespace {
class ManualTimer;
} // namespace

// Shared with the timers, which may outlive the clock (a control keeps its
// timer until it is given another clock).
struct ManualClock::State {
    qint64 nowMs = 0;
    int singleShotTicks = 0;
    int repeatingTicks = 0;
    QList<ManualTimer*> timers;
};

namespace {

class ManualTimer final : public UITimer {
public:
    ManualTimer(std::shared_ptr<ManualClock::State> state, QObject* context, int intervalMs, bool repeating,
                std::function<void()> tick)
        : m_state(std::move(state))
        , m_context(context)
        , m_intervalMs(intervalMs)
        , m_repeating(repeating)
        , m_tick(std::move(tick))
    {
        m_state->timers << this;
    }
    ~ManualTimer() override { m_state->timers.removeOne(this); }

    void start() override
    {
        m_active = true;
        m_dueMs = m_state->nowMs + m_intervalMs;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    qint64 dueMs() const { return m_dueMs; }
    void fire()
    {
        if (m_repeating) {
            // The next due time counts from the last one, so ticks keep an even beat: with 100 ms,
            // a move of 250 fires at 100 and 200 and leaves 300 due. At least 1 is added, since an
            // interval of 0 would keep the timer due and advance() would never end.
            m_dueMs += qMax(m_intervalMs, 1);
            ++m_state->repeatingTicks;
        } else {
            // Cleared before the tick runs, so that a tick that starts its timer again leaves it
            // active.
            m_active = false;
            ++m_state->singleShotTicks;
        }
        // A tick whose context object is gone is dropped, though it has been counted.
        if (m_context)
            m_tick();
    }

private:
    std::shared_ptr<ManualClock::State> m_state;
    QPointer<QObject> m_context;
    int m_intervalMs;
    bool m_repeating;
    std::function<void()> m_tick;
    bool m_active = false;
    qint64 m_dueMs = 0;
};

} // namespace

ManualClock::ManualClock()
    : m_state(std::make_shared<State>())
{
}

ManualClock::~ManualClock() = default;

std::unique_ptr<UITimer> ManualClock::makeTimer(QObject* context, int intervalMs, bool repeating,
                                                std::function<void()> tick)
{
    return std::make_unique<ManualTimer>(m_state, context, intervalMs, repeating, std::move(tick));
}

void ManualClock::advance(int ms)
{
    const qint64 endMs = m_state->nowMs + ms;
    for (;;) {
        // A tick may start, stop or delete timers: look again after each.
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : std::as_const(m_state->timers)) {
            // Of timers due at the same time, the one made first wins, as only an earlier time
            // replaces the choice.
            if (timer->isActive() && timer->dueMs() <= endMs && (!next || timer->dueMs() < next->dueMs()))
                next = timer;
        }
        if (!next)
            break;
        m_state->nowMs = next->dueMs();
        next->fire();
    }
    m_state->nowMs = endMs;
}

int ManualClock::singleShotTicks() const
{
    return m_state->singleShotTicks;
}

int ManualClock::repeatingTicks() const
{
    return m_state->repeatingTicks;
}

ScopedToolTipClock::ScopedToolTipClock(UIClock& clock)
{
    toolTipInstance()->setClock(clock);
}

ScopedToolTipClock::~ScopedToolTipClock()
{
    toolTipInstance()->setClock(qtClock());
}

} // namespace viewkittest
