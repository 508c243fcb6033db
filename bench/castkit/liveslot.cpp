/*
 * Runs several sides at once against one RTMP server and gathers the figures of each. The caller
 * adds the sides, then run() starts each side and its viewer, samples memory about once a second
 * while Qt events are processed, stops everything, and reads the viewers and recordings last. Each
 * Entry carries its side's figures from start to finish. Recordings are asked for only after
 * stopAll(), because the server closes them when the publisher has left.
 */
#include "liveslot.h"

#include "desktopliverig.h"
#include "liveside.h"
#include "streamwatcher.h"
#include "timecodewindow.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The viewer's start-up burst is over by then.
constexpr double kViewerWarmUpSeconds = 5.0;
// nginx closes a recording when its publisher leaves.
constexpr int kRecordingCloseMs = 10000;
// The facade's events (and so our live) run on this thread between looks.
constexpr int kEventsMs = 20;
constexpr int kIdleMs = 10;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

LiveSlot::LiveSlot(DesktopLiveRig& rig, const TimecodeWindow& timecode, int fps, int seconds)
    : m_rig(rig), m_timecode(timecode), m_fps(fps), m_seconds(seconds)
{
}

// Only the address of the side is kept, so the caller's object must outlive run().
void LiveSlot::add(LiveSide& side, std::string stream)
{
    Entry entry;
    entry.side = &side;
    entry.stream = std::move(stream);
    m_entries.push_back(std::move(entry));
}

// Sums counters that only matter as a difference: run() takes one reading before a side starts,
// stopAll() another at its end. Null viewers, of sides that did not start, count as zero.
double LiveSlot::benchCpuSeconds(const std::vector<StreamWatcher*>& viewers) const
{
    double seconds = m_rig.window().painterCpuSeconds() + m_timecode.painterCpuSeconds();
    for (const StreamWatcher* viewer : viewers)
        seconds += viewer ? viewer->cpuSeconds() : 0;
    return seconds;
}

std::vector<SideFigures> LiveSlot::run()
{
    std::vector<std::unique_ptr<StreamWatcher>> viewers;
    // Plain pointers to the watchers that `viewers` owns. They stay valid when that vector grows,
    // since only the unique_ptrs move, and they are what the CPU sums and stopAll() work with.
    std::vector<StreamWatcher*> watching;
    const auto start = Clock::now();
    for (Entry& entry : m_entries) {
        // Read before the side starts and before its own viewer exists. That viewer and later ones
        // begin at zero, so their whole CPU time falls into the difference taken in stopAll().
        entry.benchCpuAtStart = benchCpuSeconds(watching);
        if (entry.side->inBenchProcess())
            entry.figures.memory.setBeforeStart(entry.side->residentMiB());
        const std::string url = m_rig.rtmp().applicationUrl() + "/" + entry.stream;
        entry.running = entry.side->start(url, entry.figures);
        // A side that failed still gets a null viewer, so that viewers[i] goes with m_entries[i]
        // when the figures are gathered.
        viewers.push_back(entry.running ? std::make_unique<StreamWatcher>(url, m_timecode.x(), m_timecode.y(),
                                                                          kViewerWarmUpSeconds)
                                        : nullptr);
        watching.push_back(viewers.back().get());
    }
    const bool trace = std::getenv("CASTKIT_BENCH_TRACE") != nullptr;
    auto nextSample = start;
    while (secondsSince(start) < m_seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventsMs);
        // processEvents() returns as soon as nothing is pending, so without this sleep the loop
        // would spin and load the machine being measured.
        QThread::msleep(kIdleMs);
        if (Clock::now() < nextSample)
            continue;
        for (Entry& entry : m_entries) {
            if (!entry.running)
                continue;
            const double mib = entry.side->residentMiB();
            entry.figures.memory.sample(mib, secondsSince(start));
            if (trace)
                std::fprintf(stderr, "%s t=%.0f rss=%.1f\n", entry.side->label().c_str(), secondsSince(start), mib);
        }
        // Advances from the planned time, not from now, so delays do not add up. If the loop falls
        // 3 s behind, the missed samples follow on the next passes, each stamped with its real
        // time.
        nextSample += std::chrono::seconds(1);
    }
    // The elapsed time is taken before anything stops, so the time needed to quit does not
    // lengthen the run.
    stopAll(watching, secondsSince(start));
    std::vector<SideFigures> figures;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        // The viewers have been joined in stopAll(), so their figures are final here.
        if (viewers[i]) {
            entry.figures.latency = viewers[i]->figures();
            if (!viewers[i]->failure().empty())
                std::fprintf(stderr, "%s viewer: %s\n", entry.side->label().c_str(), viewers[i]->failure().c_str());
        }
        if (entry.running) {
            const std::string recording = m_rig.rtmp().finishedRecording(entry.stream, kRecordingCloseMs);
            entry.figures.video = RecordedVideo::of(recording, m_fps);
            // Settings the side has already filled in are kept; the recording is only the
            // fallback.
            if (entry.figures.x264.empty())
                entry.figures.x264 = X264Settings::fromRecording(recording);
            // An earlier failure is kept, as it says more than the missing recording that may
            // follow from it.
            if (recording.empty() && entry.figures.failure.empty())
                entry.figures.failure = "nothing was recorded";
        }
        figures.push_back(entry.figures);
    }
    return figures;
}

// Works in three passes: ask the sides to stop, finish them, then stop the viewers. The viewers go
// last, so each stream still has its reader while its side closes down.
void LiveSlot::stopAll(std::vector<StreamWatcher*>& viewers, double elapsedSeconds)
{
    // The programs beside us are told first, without waiting, so that every
    // side stops at about the same time; ours stops on this thread.
    for (bool inBench : {false, true}) {
        for (Entry& entry : m_entries) {
            if (entry.running && entry.side->inBenchProcess() == inBench)
                entry.side->askToStop(entry.figures);
        }
    }
    for (Entry& entry : m_entries) {
        if (!entry.running)
            continue;
        entry.side->finish(entry.figures);
        entry.figures.seconds = elapsedSeconds;
        // finish() must have set cpuSeconds by now. For a side in this process it still holds the
        // work of painters and viewers: with 40 s in all, and a bench sum of 1.5 s at the start
        // and 6.5 s now, 35 s remain.
        if (entry.side->inBenchProcess())
            entry.figures.cpuSeconds -= benchCpuSeconds(viewers) - entry.benchCpuAtStart;
    }
    for (StreamWatcher* viewer : viewers) {
        if (viewer)
            viewer->stop();
    }
}
