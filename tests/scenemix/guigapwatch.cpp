#include "guigapwatch.h"

#include <algorithm>
#include <fstream>

namespace scenetest {

namespace {

constexpr int kTickMs = 10;

// Nanoseconds this thread has waited on a run queue so far; 0 where the
// kernel does not tell (every gap then counts whole).
int64_t runDelayNs()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    int64_t running = 0;
    int64_t waiting = 0;
    return stat >> running >> waiting ? waiting : 0;
}

} // namespace

GuiGapWatch::GuiGapWatch()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_clock.start();
    tick();
    m_timer.start();
}

void GuiGapWatch::tick()
{
    const int64_t now = m_clock.nsecsElapsed();
    const int64_t delay = runDelayNs();
    if (m_lastNs >= 0)
        m_longestNs = std::max(m_longestNs, (now - m_lastNs) - (delay - m_lastRunDelayNs));
    m_lastNs = now;
    m_lastRunDelayNs = delay;
}

double GuiGapWatch::longestMs()
{
    tick();
    return static_cast<double>(m_longestNs) / 1e6;
}

} // namespace scenetest
