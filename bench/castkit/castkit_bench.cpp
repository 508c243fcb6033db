// The whole desktop live (capture -> composition -> conversion -> x264 ->
// RTMP to a local nginx) through the facade, side by side with the ffmpeg
// command line that does the same job on the same display and content:
//   ffmpeg -f x11grab -framerate 30 -video_size WxH -i :N -f pulse -i speakers.monitor
//          -c:v libx264 -preset veryfast -tune zerolatency -b:v B -maxrate B -bufsize B -g 60
//          -c:a aac -b:a 128k -f flv rtmp://127.0.0.1:PORT/live/<stream>
// Per run: CPU per frame (user + system of the process doing the work; the
// test pattern's painting thread left out), frames that the server's
// recording misses or gets late, and the resident memory over the run.
// CASTKIT_BENCH_SECONDS sets the length of each run (60 by default);
// CASTKIT_BENCH_TRACE prints our resident memory once a second.

#include "desktopliverig.h"

#include "runprogram.h"
#include "tempdir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFps = 30;
// After this warm-up (encoder look-ahead, first key frames through the
// publisher), the resident memory must stay where it is.
constexpr int kMemoryBaselineSeconds = 20;

int runSeconds()
{
    const char* text = std::getenv("CASTKIT_BENCH_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

int bitrateFor(int height)
{
    return height >= 1080 ? 4000 : 2500;
}

int videoRatioFor(int height)
{
    return height >= 1080 ? 3 : 2;
}

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Resident memory of a process in MiB (0 when it is gone).
double residentMiB(pid_t pid)
{
    std::ifstream statm("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct MemoryTrace {
    double atBaseline = 0;
    double atEnd = 0;
    double highest = 0;

    void sample(double mib, double elapsedSeconds)
    {
        if (mib <= 0)
            return;
        if (elapsedSeconds <= kMemoryBaselineSeconds)
            atBaseline = mib;
        atEnd = mib;
        highest = std::max(highest, mib);
    }
};

// What the server recorded of one run's video.
struct RecordedVideo {
    int frames = 0;
    int late = 0;     // gaps of more than one and a half frame periods
    int skipped = 0;  // frame periods that such gaps left empty
};

RecordedVideo analyse(const std::string& file)
{
    std::string output;
    testsupport::runProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=dts_time",
                             "-of", "csv=p=0", file},
                            &output);
    RecordedVideo video;
    std::istringstream lines(output);
    double last = -1;
    const double period = 1.0 / kFps;
    for (std::string line; std::getline(lines, line);) {
        const double at = std::atof(line.c_str());
        if (last >= 0 && at - last > 1.5 * period) {
            ++video.late;
            video.skipped += int(std::lround((at - last) / period)) - 1;
        }
        last = at;
        ++video.frames;
    }
    return video;
}

struct RunFigures {
    double cpuSeconds = 0;
    double seconds = 0;
    RecordedVideo video;
    MemoryTrace memory;

    double cpuMsPerFrame() const { return video.frames > 0 ? cpuSeconds * 1000.0 / video.frames : 0; }
};

DesktopLiveRig& rig()
{
    static DesktopLiveRig rig(1280, 720);
    return rig;
}

RunFigures runCastkit(int height, const std::string& stream)
{
    RunFigures figures;
    KxVelvane::ICastkit* castkit = rig().createFacade();
    if (!castkit)
        return figures;
    DesktopLiveRig::configure(*castkit, videoRatioFor(height), kFps, bitrateFor(height));
    if (!rig().startDesktopCapture(*castkit, kFps)) {
        castkit->release();
        return figures;
    }
    const double cpuStart = selfCpuSeconds() - rig().window().painterCpuSeconds();
    const auto start = Clock::now();
    castkit->requestStartLiveResp(0, "", rig().rtmp().applicationUrl(), stream);
    const auto end = start + std::chrono::seconds(runSeconds());
    auto nextSample = start;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        if (Clock::now() >= nextSample) {
            figures.memory.sample(residentMiB(0), std::chrono::duration<double>(Clock::now() - start).count());
            if (std::getenv("CASTKIT_BENCH_TRACE"))
                std::fprintf(stderr, "t=%.0f rss=%.1f\n", std::chrono::duration<double>(Clock::now() - start).count(),
                             residentMiB(0));
            nextSample += std::chrono::seconds(1);
        }
    }
    castkit->stopLive();
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpuSeconds = selfCpuSeconds() - rig().window().painterCpuSeconds() - cpuStart;
    castkit->release();
    return figures;
}

RunFigures runFfmpeg(int width, int height, const std::string& stream)
{
    RunFigures figures;
    const std::string bitrate = std::to_string(bitrateFor(height)) + "k";
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-f", "x11grab", "-framerate", std::to_string(kFps),
                                     "-video_size", std::to_string(width) + "x" + std::to_string(height), "-i",
                                     rig().xvfb().display(), "-f", "pulse", "-i", "speakers.monitor", "-c:v",
                                     "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-b:v", bitrate,
                                     "-maxrate", bitrate, "-bufsize", bitrate, "-g", "60", "-c:a", "aac", "-b:a",
                                     "128k", "-t", std::to_string(runSeconds()), "-f", "flv",
                                     rig().rtmp().applicationUrl() + "/" + stream};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const auto start = Clock::now();
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return figures;
    int status = 0;
    rusage usage{};
    auto nextSample = start;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() >= nextSample) {
            figures.memory.sample(residentMiB(pid), std::chrono::duration<double>(Clock::now() - start).count());
            nextSample += std::chrono::seconds(1);
        }
        QThread::msleep(10);
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpuSeconds = cpuSeconds(usage);
    return figures;
}

std::string recordingOf(const std::string& stream)
{
    // nginx closes the file when the publisher leaves.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto files = rig().rtmp().recordings(stream);
        if (!files.empty()) {
            QThread::msleep(500);
            return files.back();
        }
        QThread::msleep(100);
    }
    return {};
}

void report(benchmark::State& state, const char* who, const RunFigures& run)
{
    const std::string prefix = std::string(who) + "_";
    state.counters[prefix + "cpu_ms_per_frame"] = run.cpuMsPerFrame();
    state.counters[prefix + "core_percent"] = run.seconds > 0 ? run.cpuSeconds / run.seconds * 100.0 : 0;
    state.counters[prefix + "frames"] = run.video.frames;
    state.counters[prefix + "late"] = run.video.late;
    state.counters[prefix + "skipped"] = run.video.skipped;
    state.counters[prefix + "rss_mib_at_20s"] = run.memory.atBaseline;
    state.counters[prefix + "rss_mib_end"] = run.memory.atEnd;
    state.counters[prefix + "rss_mib_max"] = run.memory.highest;
}

void BM_DesktopLive(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    if (!rig().failure().empty()) {
        state.SkipWithError(rig().failure().c_str());
        return;
    }
    if (!rig().showPattern(width, height)) {
        state.SkipWithError("no pattern window");
        return;
    }
    for (auto _ : state) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const RunFigures ffmpeg = runFfmpeg(width, height, "ffmpeg" + size);
        const RunFigures ours = runCastkit(height, "castkit" + size);
        RunFigures ffmpegRecorded = ffmpeg;
        ffmpegRecorded.video = analyse(recordingOf("ffmpeg" + size));
        RunFigures oursRecorded = ours;
        oursRecorded.video = analyse(recordingOf("castkit" + size));
        state.SetIterationTime(ours.seconds + ffmpeg.seconds);
        report(state, "castkit", oursRecorded);
        report(state, "ffmpeg", ffmpegRecorded);
        if (ffmpegRecorded.cpuMsPerFrame() > 0)
            state.counters["cpu_ratio"] = oursRecorded.cpuMsPerFrame() / ffmpegRecorded.cpuMsPerFrame();
    }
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
