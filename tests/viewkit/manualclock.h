#pragma once
// A clock for controls' timers that moves only when the test moves it: a
// delay is checked by moving just short of it and then past it, and
// "nothing happens after" by the ticks that a move runs, never by waiting.

#include "uiclock.h"

#include <memory>

namespace viewkittest {

class ManualClock final : public UIClock {
public:
    ManualClock();
    ~ManualClock() override;

    std::unique_ptr<UITimer> makeTimer(QObject* context, int intervalMs, bool repeating,
                                       std::function<void()> tick) override;

    // Moves the time on, running every tick that falls due on the way in
    // the order of its time (a repeating timer's as often as its interval
    // fits), each with the clock at that time.
    void advance(int ms);
    // Ticks run so far, of single-shot timers (delays that ran out) and of
    // repeating ones: markers that a move ran the ticks it should.
    int singleShotTicks() const;
    int repeatingTicks() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The process's tooltip on a clock for a scope, on Qt's again after it.
class ScopedToolTipClock {
public:
    explicit ScopedToolTipClock(UIClock& clock);
    ~ScopedToolTipClock();
    ScopedToolTipClock(const ScopedToolTipClock&) = delete;
    ScopedToolTipClock& operator=(const ScopedToolTipClock&) = delete;
};

} // namespace viewkittest
