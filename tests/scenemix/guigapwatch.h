#pragma once
// The longest time the GUI thread's event loop went without turning, as a
// 10 ms timer on it sees: the gaps between its ticks. Time the thread spent
// waiting for a processor (a loaded machine) is taken out of each gap, as
// the kernel counts it (/proc/thread-self/schedstat), so that what remains
// is the thread's own work or its waits on something else. Made and read
// on the GUI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

namespace scenetest {

class GuiGapWatch : public QObject {
public:
    GuiGapWatch();
    // The longest gap since it was made, in ms, ended by now.
    double longestMs();

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    int64_t m_lastNs = -1;
    int64_t m_lastRunDelayNs = 0;
    int64_t m_longestNs = 0;
};

} // namespace scenetest
