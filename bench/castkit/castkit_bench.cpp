// The whole desktop live (capture -> composition -> conversion -> x264 ->
// RTMP to a local nginx) through the facade, beside reference programs that
// do the same job on the same display, content, PulseAudio sink, server and
// bitrate:
//   ffmpeg-zl    the ffmpeg one-liner a user would write (-tune zerolatency);
//   ffmpeg-same  the one-liner told our encoder's x264 settings exactly;
//   ours-alone   our live in a process of its own, measured as the others
//                are: its memory and CPU hold nothing of the bench's;
//   SSR          SimpleScreenRecorder without a window, told the same
//                (left out, and said so, when it is not installed:
//                scripts/install-deps.sh scripts/packages/bench/castkit.txt).
// Each side runs alone in a slot of its own, one after the other. Per side:
// CPU per delivered frame (the bench's painters and viewers left out), the
// frames the server's recording holds and the periods it misses, the video
// bitrate received, the latency from the screen to the server (a time code
// painted on the screen, read back from the stream by a viewer on the
// server), resident memory at 20 s and at the end, and the threads' CPU by
// name. For ours also where frames were dropped (the engines' counts, as the
// facade gives them), how long after it was heard the sound went out to the
// publisher (what the picture waits for where the publisher interleaves by
// time stamp; the sound engine's log), and the encoder's own delay, measured
// apart on the encoder alone at the live's pace. The x264 settings of every side are
// printed as x264 reports them, with how they differ from ours.
//   CASTKIT_BENCH_SECONDS  length of each slot (60 by default)
//   CASTKIT_BENCH_RUNS     runs of every slot; the tables show medians (1)
//   CASTKIT_BENCH_LOAD=1   one more slot per run: ours and SSR at the same
//                          time on a machine loaded by twice as many busy
//                          processes as cores, started by the bench
//   CASTKIT_BENCH_TRACE    resident memory of every side once a second
//   CASTKIT_BENCH_SIDES    the sides to run, by column, comma-separated
//                          (ours,ours-alone,SSR,ffmpeg-same,ffmpeg-zl; all
//                          by default)

#include "castkitprocessside.h"
#include "castkitside.h"
#include "cpuload.h"
#include "desktopliverig.h"
#include "encoderdelay.h"
#include "ffmpegside.h"
#include "figuretable.h"
#include "liveslot.h"
#include "screenrecorderside.h"
#include "timecodewindow.h"

#include "tempdir.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFps = 30;
// Where the time code lies on the screen (and so in the picture): clear of
// the watermark and of the pattern's moving box, on 16-pixel blocks.
constexpr int kTimecodeX = 256;
constexpr int kTimecodeY = 208;
// The encoder alone, for its own delay.
constexpr int kEncoderDelaySeconds = 10;
// The one-liner without sound, for the latency of its video path.
constexpr int kVideoOnlySeconds = 20;
// A thread's name as the kernel keeps it.
constexpr size_t kThreadNameBytes = 15;
// The sink the rig's tone plays in, as the references record it.
constexpr const char* kSinkMonitor = "speakers.monitor";

// Whether CASTKIT_BENCH_SIDES lets that side run.
bool sideWanted(const std::string& column)
{
    const char* text = std::getenv("CASTKIT_BENCH_SIDES");
    if (!text || !*text)
        return true;
    const std::string list = std::string(",") + text + ",";
    return list.find("," + column + ",") != std::string::npos;
}

int settingFromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

DesktopLiveRig& rig()
{
    static DesktopLiveRig rig(1280, 720);
    return rig;
}

// The tables of one picture size over its runs.
class Report {
public:
    explicit Report(const LiveShape& shape)
        : m_sides("Desktop live " + shape.size() + " at " + std::to_string(shape.fps) + " fps, " +
                  std::to_string(shape.bitrateKbps()) + " kbit/s"),
          m_threads("Ours " + shape.size() + ": CPU by thread (ms per delivered frame, core %, threads)"),
          m_drops("Ours " + shape.size() + ": frames dropped, by where (the facade's counts)"),
          m_extra("Ours " + shape.size() + ": ratios and delays")
    {
    }

    void addSide(const std::string& column, const SideFigures& side)
    {
        if (!side.failure.empty())
            std::fprintf(stderr, "%s: %s\n", column.c_str(), side.failure.c_str());
        m_sides.add("CPU ms per delivered frame", column, side.cpuMsPerFrame(), 2);
        m_sides.add("core %", column, side.corePercent());
        m_sides.add("frames delivered", column, side.video.frames, 0);
        m_sides.add("gaps (> 1.5 periods)", column, side.video.late, 0);
        m_sides.add("periods without a frame", column, side.video.skipped, 0);
        m_sides.add("video kbit/s received", column, side.video.kbps, 0);
        m_sides.add("latency median ms", column, side.latency.medianMs, 0);
        m_sides.add("latency p95 ms", column, side.latency.p95Ms, 0);
        m_sides.add("latency samples", column, side.latency.samples, 0);
        if (side.soundOutMedianMs >= 0) {
            m_sides.add("sound out after heard, median ms", column, side.soundOutMedianMs, 0);
            m_sides.add("sound out after heard, at most ms", column, side.soundOutMostMs, 0);
        }
        if (side.mixDelayMs >= 0) {
            m_sides.add("sound mix's delay (last) ms", column, side.mixDelayMs, 0);
            m_sides.add("sound mix's delay (most) ms", column, side.mostMixDelayMs, 0);
        }
        if (side.memory.beforeStart() > 0)
            m_sides.add("RSS MiB before the start (ours: the bench)", column, side.memory.beforeStart());
        m_sides.add("RSS MiB at 20 s", column, side.memory.atBaseline());
        m_sides.add("RSS MiB at the end", column, side.memory.atEnd());
        m_sides.add("RSS MiB highest", column, side.memory.highest());
        if (side.hasDrops) {
            m_drops.add("capture (cycles that copied nothing)", column, side.drops.capture, 0);
            m_drops.add("canvas (no free canvas)", column, side.drops.canvas, 0);
            m_drops.add("encoder", column, side.drops.encoder, 0);
            m_drops.add("link (publisher's queue)", column, side.drops.link, 0);
        }
    }

    void addThreads(const std::string& column, const SideFigures& side)
    {
        const double frames = side.video.frames > 0 ? side.video.frames : 1;
        double listed = 0;
        for (const ThreadCpu::Group& group : side.threads) {
            const std::string name = benchThreadLabel(group.name);
            m_threads.add(name, column + " ms", group.cpuSeconds * 1000.0 / frames, 3);
            m_threads.add(name, column + " %", side.seconds > 0 ? group.cpuSeconds / side.seconds * 100.0 : 0);
            m_threads.add(name, column + " n", group.threads, 0);
            listed += group.cpuSeconds;
        }
        // The total is the work alone (in the bench's process, its own
        // threads are among those listed).
        m_threads.add("(total of the live, threads ended at stop included)", column + " ms", side.cpuMsPerFrame(), 3);
        m_threads.add("(all threads listed)", column + " ms", listed * 1000.0 / frames, 3);
    }

    void addRatio(const std::string& row, const SideFigures& ours, const SideFigures& theirs)
    {
        if (ours.cpuMsPerFrame() > 0 && theirs.cpuMsPerFrame() > 0)
            m_extra.add(row, "value", ours.cpuMsPerFrame() / theirs.cpuMsPerFrame(), 2);
    }

    void addValue(const std::string& row, double value) { m_extra.add(row, "value", value, 0); }

    double median(const std::string& row, const std::string& column) const { return m_sides.median(row, column); }
    double extra(const std::string& row) const { return m_extra.median(row, "value"); }

    void print() const
    {
        for (const FigureTable* table : {&m_sides, &m_extra, &m_threads, &m_drops}) {
            if (!table->empty())
                table->print(stdout);
        }
        std::fflush(stdout);
    }

private:
    // The bench's own threads among ours: the viewers, and the painters of
    // the pattern and the time code, which carry the program's name.
    static std::string benchThreadLabel(const std::string& name)
    {
        if (name == "bench-viewer")
            return "(bench) viewers";
        if (name == std::string(program_invocation_short_name).substr(0, kThreadNameBytes))
            return "(bench) painters";
        return name;
    }

    FigureTable m_sides;
    FigureTable m_threads;
    FigureTable m_drops;
    FigureTable m_extra;
};

// The settings of every side as x264 reports them, and how each differs
// from ours.
void printSettings(const std::vector<std::pair<const LiveSide*, const SideFigures*>>& sides)
{
    const X264Settings* ours = nullptr;
    for (const auto& [side, figures] : sides) {
        if (side->inBenchProcess())
            ours = &figures->x264;
    }
    std::printf("\nWhat each side runs, and its x264 settings as x264 reports them:\n");
    for (const auto& [side, figures] : sides) {
        std::printf("  %s: %s\n", side->label().c_str(), side->description().c_str());
        if (figures->x264.empty()) {
            std::printf("    x264: (not found)\n");
            continue;
        }
        std::printf("    x264: %s\n", figures->x264.text().c_str());
        if (ours && !ours->empty() && &figures->x264 != ours) {
            const std::string differences = ours->differencesFrom(figures->x264);
            std::printf("    against ours (ours/theirs): %s\n",
                        differences.empty() ? "identical" : differences.c_str());
        }
    }
    std::fflush(stdout);
}

std::string streamName(const std::string& side, const LiveShape& shape, int run)
{
    return side + shape.size() + "r" + std::to_string(run);
}

SideFigures runAlone(LiveSide& side, const std::string& stream, const TimecodeWindow& timecode, int seconds)
{
    LiveSlot slot(rig(), timecode, kFps, seconds);
    slot.add(side, stream);
    return slot.run().front();
}

void BM_DesktopLive(benchmark::State& state)
{
    LiveShape shape;
    shape.width = int(state.range(0));
    shape.height = int(state.range(1));
    shape.fps = kFps;
    if (!rig().failure().empty()) {
        state.SkipWithError(rig().failure().c_str());
        return;
    }
    if (!rig().showPattern(shape.width, shape.height)) {
        state.SkipWithError("no pattern window");
        return;
    }
    // Inside the pattern window, which was just made and lies at the screen's
    // corner: our live captures that window's own picture, the references
    // the screen's area it covers, and both hold the code at one place.
    const TimecodeWindow timecode(rig().xvfb().display(), kTimecodeX, kTimecodeY, 2, rig().window().windowId());
    if (!timecode.isOpen()) {
        state.SkipWithError("no time code window");
        return;
    }
    const int seconds = settingFromEnvironment("CASTKIT_BENCH_SECONDS", 60);
    const int runs = settingFromEnvironment("CASTKIT_BENCH_RUNS", 1);
    const bool loaded = std::getenv("CASTKIT_BENCH_LOAD") && std::atoi(std::getenv("CASTKIT_BENCH_LOAD")) > 0;
    const bool withRecorder = ScreenRecorderSide::installed();
    if (!withRecorder)
        std::printf("SimpleScreenRecorder is not installed: its column is left out "
                    "(scripts/install-deps.sh scripts/packages/bench/castkit.txt installs it)\n");
    const std::string display = rig().xvfb().display();
    testsupport::TempDir work;
    Report report(shape);
    double totalSeconds = 0;
    for (auto _ : state) {
        for (int run = 1; run <= runs; ++run) {
            FfmpegSide zeroLatency("ffmpeg-zl", shape, display, kSinkMonitor, FfmpegSide::Settings::ZeroLatency,
                                   FfmpegSide::Sound::Aac, work.file("ffmpeg-zl.log"));
            FfmpegSide zeroLatencyVideo("ffmpeg-zl-video", shape, display, kSinkMonitor,
                                        FfmpegSide::Settings::ZeroLatency, FfmpegSide::Sound::None,
                                        work.file("ffmpeg-zl-video.log"));
            FfmpegSide same("ffmpeg-same", shape, display, kSinkMonitor, FfmpegSide::Settings::Ours,
                            FfmpegSide::Sound::Aac, work.file("ffmpeg-same.log"));
            ScreenRecorderSide recorder(shape, display, kSinkMonitor);
            CastkitSide ours(rig(), shape);
            CastkitProcessSide oursAlone(rig(), shape);

            const bool withZeroLatency = sideWanted("ffmpeg-zl");
            const bool withSame = sideWanted("ffmpeg-same");
            const bool withOurs = sideWanted("ours");
            const bool withOursAlone = sideWanted("ours-alone");
            const bool withSsr = withRecorder && sideWanted("SSR");
            SideFigures zl;
            SideFigures zlVideo;
            SideFigures sameFigures;
            SideFigures recorderFigures;
            SideFigures oursFigures;
            SideFigures oursAloneFigures;
            EncoderDelay encoder;
            if (withZeroLatency) {
                zl = runAlone(zeroLatency, streamName("ffmpegzl", shape, run), timecode, seconds);
                zlVideo = runAlone(zeroLatencyVideo, streamName("ffmpegvideo", shape, run), timecode,
                                   kVideoOnlySeconds);
                totalSeconds += seconds + kVideoOnlySeconds;
            }
            if (withSame) {
                sameFigures = runAlone(same, streamName("ffmpegsame", shape, run), timecode, seconds);
                totalSeconds += seconds;
            }
            if (withSsr) {
                recorderFigures = runAlone(recorder, streamName("ssr", shape, run), timecode, seconds);
                totalSeconds += seconds;
            }
            if (withOursAlone) {
                oursAloneFigures = runAlone(oursAlone, streamName("castkitalone", shape, run), timecode, seconds);
                totalSeconds += seconds;
            }
            if (withOurs) {
                oursFigures = runAlone(ours, streamName("castkit", shape, run), timecode, seconds);
                encoder = measureEncoderDelay(shape.width, shape.height, kFps, shape.bitrateKbps(),
                                              kEncoderDelaySeconds);
                totalSeconds += seconds + kEncoderDelaySeconds;
            }

            if (withOurs)
                report.addSide("ours", oursFigures);
            if (withOursAlone) {
                report.addSide("ours-alone", oursAloneFigures);
                report.addThreads("ours-alone", oursAloneFigures);
            }
            if (withSsr)
                report.addSide("SSR", recorderFigures);
            if (withSame)
                report.addSide("ffmpeg-same", sameFigures);
            if (withZeroLatency)
                report.addSide("ffmpeg-zl", zl);
            if (withOurs) {
                report.addThreads("ours", oursFigures);
                if (withSsr)
                    report.addRatio("CPU per frame, ours / SSR", oursFigures, recorderFigures);
                if (withSame)
                    report.addRatio("CPU per frame, ours / ffmpeg-same", oursFigures, sameFigures);
                if (withZeroLatency)
                    report.addRatio("CPU per frame, ours / ffmpeg-zl", oursFigures, zl);
                report.addValue("our encoder's own delay median ms", encoder.medianMs);
                report.addValue("our encoder's own delay p95 ms", encoder.p95Ms);
                report.addValue("our latency less the encoder's delay ms",
                                oursFigures.latency.medianMs - encoder.medianMs);
            }
            if (withOursAlone && withSsr)
                report.addRatio("CPU per frame, ours-alone / SSR", oursAloneFigures, recorderFigures);
            if (withOursAlone && withSame)
                report.addRatio("CPU per frame, ours-alone / ffmpeg-same", oursAloneFigures, sameFigures);
            if (withZeroLatency) {
                report.addValue("ffmpeg-zl without sound: latency median ms", zlVideo.latency.medianMs);
                report.addValue("ffmpeg-zl without sound: latency p95 ms", zlVideo.latency.p95Ms);
            }

            if (loaded) {
                CastkitSide oursLoaded(rig(), shape, "ours@load");
                ScreenRecorderSide recorderLoaded(shape, display, kSinkMonitor, "SSR@load");
                const CpuLoad load(CpuLoad::defaultProcesses());
                std::printf("Loaded slot: %d busy processes\n", load.processes());
                LiveSlot slot(rig(), timecode, kFps, seconds);
                slot.add(oursLoaded, streamName("castkitload", shape, run));
                if (withSsr)
                    slot.add(recorderLoaded, streamName("ssrload", shape, run));
                const std::vector<SideFigures> both = slot.run();
                report.addSide("ours@load", both.front());
                if (withSsr)
                    report.addSide("SSR@load", both.back());
                totalSeconds += seconds;
            }
            if (run == 1) {
                std::vector<std::pair<const LiveSide*, const SideFigures*>> sides;
                if (withOurs)
                    sides.push_back({&ours, &oursFigures});
                if (withOursAlone)
                    sides.push_back({&oursAlone, &oursAloneFigures});
                if (withSsr)
                    sides.push_back({&recorder, &recorderFigures});
                if (withSame)
                    sides.push_back({&same, &sameFigures});
                if (withZeroLatency)
                    sides.push_back({&zeroLatency, &zl});
                printSettings(sides);
            }
        }
        state.SetIterationTime(totalSeconds);
    }
    report.print();
    for (const char* column : {"ours", "ours-alone", "SSR", "ffmpeg-same", "ffmpeg-zl", "ours@load", "SSR@load"}) {
        const std::string prefix = std::string(column) + "_";
        if (report.median("frames delivered", column) <= 0)
            continue;
        state.counters[prefix + "cpu_ms_per_frame"] = report.median("CPU ms per delivered frame", column);
        state.counters[prefix + "frames"] = report.median("frames delivered", column);
        state.counters[prefix + "skipped"] = report.median("periods without a frame", column);
        state.counters[prefix + "latency_ms"] = report.median("latency median ms", column);
    }
    state.counters["cpu_ratio_ssr"] = report.extra("CPU per frame, ours / SSR");
    state.counters["cpu_ratio_ffmpeg_same"] = report.extra("CPU per frame, ours / ffmpeg-same");
}

BENCHMARK(BM_DesktopLive)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // The facade's settings and logs go to a folder of this run unless
    // XDG_DATA_HOME names one.
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VELVANE_TEST_BIN_DIR", CASTKIT_BENCH_PRODUCT_DIR, 0);
    setenv("VELVANE_TEST_TESTS_DIR", CASTKIT_BENCH_TESTS_DIR, 0);
    signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
