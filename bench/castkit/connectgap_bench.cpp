// The GUI thread while a live starts against an ingest that accepts TCP and
// never answers, as a black-holed network does: the publisher helper, with
// the real publisher library, connects until the connect time-out (5 s by
// default) and then gives the live up. Printed: the longest gap between two
// turns of the GUI thread's event loop from the live's start to its stop by
// error, and how long that took.
//
// Run: build/bench-bin/connectgap_bench [runs] (3 by default).

#include "applivedatacenter.h"
#include "pushlinkhelper.h"
#include "uiconfigure.h"

#include "silentingest.h"
#include "tempdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A heartbeat this often on the GUI thread: a gap well above it is time the
// thread spent elsewhere.
constexpr int kHeartbeatMs = 5;

class StopWatch : public sigslot::has_slots {
public:
    void onStopByError() { stopped = true; }
    bool stopped = false;
};

struct Run {
    qint64 longestGapMs = 0;
    qint64 untilStoppedMs = 0;
};

Run runOnce(const std::string& url)
{
    AppLiveDataCenter center;
    UIConfigure settings(&center);
    PushlinkHelper helper(&center, &settings);
    helper.loadPublisher();
    StopWatch watch;
    center.sigLiveStopByError.connect(&watch, &StopWatch::onStopByError);

    Run run;
    QElapsedTimer clock;
    qint64 lastTickMs = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        run.longestGapMs = std::max(run.longestGapMs, now - lastTickMs);
        lastTickMs = now;
        if (watch.stopped) {
            run.untilStoppedMs = now;
            QCoreApplication::quit();
        }
    });
    // The live starts from inside the running event loop, as the
    // application's answer to the platform does.
    QTimer::singleShot(0, [&] {
        clock.start();
        heartbeat.start(kHeartbeatMs);
        center.setPushUrl(url);
        center.setPushCode("bench");
        center.setLiveState(true, false);
    });
    QCoreApplication::exec();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::TempDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::printf("%-5s %28s %26s\n", "run", "longest GUI gap (ms)", "live start to stop (ms)");
    for (int i = 0; i < runs; ++i) {
        // One for each run: the connects of the runs before stay in its
        // backlog, which nothing empties.
        const testsupport::SilentIngest ingest;
        if (!ingest.isListening()) {
            std::fprintf(stderr, "no loopback listener\n");
            return 1;
        }
        const Run run = runOnce(ingest.url());
        std::printf("%-5d %28lld %26lld\n", i + 1, static_cast<long long>(run.longestGapMs),
                    static_cast<long long>(run.untilStoppedMs));
    }
    return 0;
}
