#pragma once
// The time a control's timers run on. Controls tick on Qt's timers; a test
// hands a control a clock it moves on itself, so that a delay is checked
// without being waited out.

#include "viewkit_global.h"

#include <functional>
#include <memory>

class QObject;

// One timer of a control, stopped when made.
class VIEWKIT_EXPORT UITimer {
public:
    virtual ~UITimer() = default;
    // Its interval starts from now, also when it was running already.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class VIEWKIT_EXPORT UIClock {
public:
    virtual ~UIClock() = default;
    // A timer that runs `tick` on the thread of `context` once intervalMs
    // has passed (single shot: then it stops) or every intervalMs
    // (repeating) while active. It must not outlive the context.
    virtual std::unique_ptr<UITimer> makeTimer(QObject* context, int intervalMs, bool repeating,
                                               std::function<void()> tick) = 0;
};

// Qt's timers, each a QTimer child of its context: every control's clock
// until it is given another.
VIEWKIT_EXPORT UIClock& qtClock();
