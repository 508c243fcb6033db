/*
 * Sets up a benchmark's surroundings and measures the event loop from inside it, with timers on
 * the thread that runs it.
 */
#include "benchrun.h"

#include "logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace hostshellbench {

RunHome::RunHome()
{
    setenv("XDG_DATA_HOME", m_dir.path().c_str(), 1);
    setenv("HOME", m_dir.path().c_str(), 1);
    // The last argument 0 keeps a value already set, while the two folders above are replaced.
    setenv("VELVANE_TEST_SOURCE_DIR", VELVANE_SOURCE_DIR, 0);
}

int runSessionBenchmarks(int argc, char** argv)
{
    // Declared before the application, so the folder is removed only after the application is
    // gone.
    const RunHome home;
    QCoreApplication app(argc, argv);
    initModuleLog(ModuleLog::Application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

bool spinUntil(const std::function<bool()>& done, qint64 limitMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The limit is checked only on a poll, so the wait can overrun it by 50 ms or more if the
        // loop is held.
        if (done() || clock.elapsed() >= limitMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

LoopGapClock::LoopGapClock()
{
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setInterval(1);
    // restart() returns the time since the last beat and begins the next gap: a handler that holds
    // the loop for 30 ms delays the beat and shows up as about 30.
    QObject::connect(&m_heartbeat, &QTimer::timeout,
                     [this] { m_longestMs = std::max(m_longestMs, m_sinceBeat.restart()); });
}

void LoopGapClock::start()
{
    m_sinceBeat.start();
    m_heartbeat.start();
}

} // namespace hostshellbench
