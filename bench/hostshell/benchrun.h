#pragma once
// What the Hostshell benchmarks share: a home of their own for the run, and
// the event loop run until a condition holds.

#include "tempdir.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <functional>

namespace hostshellbench {

// The data folder, user.ini, the cache, the log and HOME of a run of their
// own, in a temporary folder removed at the end; the tests' fixtures find
// their scripts in the source tree. Made before the application.
class RunHome {
public:
    RunHome();
    RunHome(const RunHome&) = delete;
    RunHome& operator=(const RunHome&) = delete;

private:
    testsupport::TempDir m_dir;
};

// The main() of a benchmark of the session: a RunHome, a QCoreApplication
// with the application's log open, and the benchmarks named on the command
// line. The program must carry the log writer (velvane_use_logwriter).
int runSessionBenchmarks(int argc, char** argv);

// Runs the event loop until `done` holds or `limitMs` passed; whether it holds.
bool spinUntil(const std::function<bool()>& done, qint64 limitMs);

// The longest the event loop was held while it runs: the longest gap
// between two beats of a heartbeat every millisecond.
class LoopGapClock {
public:
    LoopGapClock();
    void start();
    void stop() { m_heartbeat.stop(); }
    qint64 longestMs() const { return m_longestMs; }

private:
    QTimer m_heartbeat;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestMs = 0;
};

} // namespace hostshellbench
