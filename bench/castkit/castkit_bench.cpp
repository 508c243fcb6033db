// The whole desktop live (capture -> composition -> conversion -> x264 ->
// RTMP to a local nginx) through the facade, side by side with the ffmpeg
// command line a user would write for the same job on the same display and
// content: the same size, frame rate and constant bitrate (with x264's own
// filler, nal-hrd=cbr), 4:2:0 like ours, the same key interval:
//   ffmpeg -f x11grab -framerate 30 -video_size WxH -i :N -f pulse -i speakers.monitor
//          -pix_fmt yuv420p -c:v libx264 -preset veryfast -tune zerolatency -b:v B -maxrate B -bufsize B
//          -x264-params nal-hrd=cbr -g 120 -c:a aac -b:a 128k -f flv rtmp://127.0.0.1:PORT/live/<stream>
// Per run: CPU per frame (user + system of the process doing the work; the
// test pattern's and the time code's painting threads and the viewer below
// left out), the video bitrate the server received, frames that the
// server's recording misses or gets late, the resident memory over the run,
// and the latency from the screen to the server: a time code painted on the
// screen, read back from the stream by a viewer on the server (for ffmpeg
// also from a short run without sound, whose muxer would otherwise hold
// the video back for the sound). Our encoder's
// own delay (B-frames and look-ahead, which our settings ask for) is
// measured apart, on the encoder alone at the live's pace, and the rest of
// our path is the latency less that delay.
// CASTKIT_BENCH_SECONDS sets the length of each run (60 by default);
// CASTKIT_BENCH_TRACE prints our resident memory once a second.

#include "avcpresstuning.h"
#include "desktopliverig.h"
#include "encoderdelay.h"
#include "streamwatcher.h"
#include "timecodewindow.h"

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
// Where the time code lies on the screen (and so in the picture): clear of
// the watermark and of the pattern's moving box, on 16-pixel blocks.
constexpr int kTimecodeX = 256;
constexpr int kTimecodeY = 208;
// The viewer's start-up burst is over by then.
constexpr double kViewerWarmUpSeconds = 5.0;
// The encoder alone, for its own delay.
constexpr int kEncoderDelaySeconds = 10;
// The reference without sound, for the latency of its video path.
constexpr int kVideoOnlySeconds = 20;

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
    double kbps = 0;  // video bitrate received
};

RecordedVideo analyse(const std::string& file)
{
    std::string output;
    testsupport::runProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                             "packet=dts_time,size", "-of", "csv=p=0", file},
                            &output);
    RecordedVideo video;
    std::istringstream lines(output);
    double first = -1;
    double last = -1;
    double bytes = 0;
    const double period = 1.0 / kFps;
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const double at = std::atof(line.c_str());
        bytes += std::atof(line.c_str() + comma + 1);
        if (last >= 0 && at - last > 1.5 * period) {
            // Where: a gap at the start is the stream's opening, one later a lost period.
            std::fprintf(stderr, "recording %s: %.0f ms without a frame before %.3f s\n", file.c_str(),
                         (at - last) * 1000.0, at - first);
            ++video.late;
            video.skipped += int(std::lround((at - last) / period)) - 1;
        }
        if (first < 0)
            first = at;
        last = at;
        ++video.frames;
    }
    if (last > first)
        video.kbps = bytes * 8 / 1000 / (last - first + period);
    return video;
}

struct RunFigures {
    double cpuSeconds = 0;
    double seconds = 0;
    RecordedVideo video;
    MemoryTrace memory;
    StreamWatcher::Figures latency;

    double cpuMsPerFrame() const { return video.frames > 0 ? cpuSeconds * 1000.0 / video.frames : 0; }
};

DesktopLiveRig& rig()
{
    static DesktopLiveRig rig(1280, 720);
    return rig;
}

std::string streamUrl(const std::string& stream)
{
    return rig().rtmp().applicationUrl() + "/" + stream;
}

RunFigures runCastkit(int height, const std::string& stream, const TimecodeWindow& timecode)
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
    // The painters and the viewer are the benchmark's, not the live's.
    const auto helpersCpu = [&] { return rig().window().painterCpuSeconds() + timecode.painterCpuSeconds(); };
    const double cpuStart = selfCpuSeconds() - helpersCpu();
    const auto start = Clock::now();
    castkit->requestStartLiveResp(0, "", rig().rtmp().applicationUrl(), stream);
    StreamWatcher viewer(streamUrl(stream), kTimecodeX, kTimecodeY, kViewerWarmUpSeconds);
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
    viewer.stop();
    figures.latency = viewer.figures();
    if (!viewer.failure().empty())
        std::fprintf(stderr, "castkit viewer: %s\n", viewer.failure().c_str());
    figures.cpuSeconds = selfCpuSeconds() - helpersCpu() - viewer.cpuSeconds() - cpuStart;
    castkit->release();
    return figures;
}

// With sound (the same job as ours), or the video path alone: ffmpeg's FLV
// muxer holds each video packet until the sound has caught up with it, so
// only a run without sound shows the latency of its video path.
enum class FfmpegSound { Aac, None };

RunFigures runFfmpeg(int width, int height, const std::string& stream, FfmpegSound sound, int seconds)
{
    RunFigures figures;
    const std::string bitrate = std::to_string(bitrateFor(height)) + "k";
    const std::string keyInterval = std::to_string(kFps * avcpress::tuning::kKeyIntervalSeconds);
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-f", "x11grab", "-framerate", std::to_string(kFps),
                                     "-video_size", std::to_string(width) + "x" + std::to_string(height), "-i",
                                     rig().xvfb().display()};
    if (sound == FfmpegSound::Aac)
        args.insert(args.end(), {"-f", "pulse", "-i", "speakers.monitor"});
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-tune",
                             "zerolatency", "-b:v", bitrate, "-maxrate", bitrate, "-bufsize", bitrate,
                             "-x264-params", "nal-hrd=cbr", "-g", keyInterval});
    if (sound == FfmpegSound::Aac)
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k"});
    else
        args.push_back("-an");
    args.insert(args.end(), {"-t", std::to_string(seconds), "-f", "flv", streamUrl(stream)});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const auto start = Clock::now();
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return figures;
    StreamWatcher viewer(streamUrl(stream), kTimecodeX, kTimecodeY, kViewerWarmUpSeconds);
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
    viewer.stop();
    figures.latency = viewer.figures();
    if (!viewer.failure().empty())
        std::fprintf(stderr, "ffmpeg viewer: %s\n", viewer.failure().c_str());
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
    state.counters[prefix + "video_kbps"] = run.video.kbps;
    state.counters[prefix + "latency_ms"] = run.latency.medianMs;
    state.counters[prefix + "latency_p95_ms"] = run.latency.p95Ms;
    state.counters[prefix + "latency_samples"] = run.latency.samples;
    state.counters[prefix + "latency_unreadable"] = run.latency.unreadable;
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
    // Above the pattern window, which was just made.
    const TimecodeWindow timecode(rig().xvfb().display(), kTimecodeX, kTimecodeY);
    if (!timecode.isOpen()) {
        state.SkipWithError("no time code window");
        return;
    }
    for (auto _ : state) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const RunFigures ffmpeg = runFfmpeg(width, height, "ffmpeg" + size, FfmpegSound::Aac, runSeconds());
        const RunFigures ffmpegVideoOnly =
            runFfmpeg(width, height, "ffmpegvideo" + size, FfmpegSound::None, kVideoOnlySeconds);
        const RunFigures ours = runCastkit(height, "castkit" + size, timecode);
        const EncoderDelay encoder = measureEncoderDelay(width, height, kFps, bitrateFor(height),
                                                         kEncoderDelaySeconds);
        RunFigures ffmpegRecorded = ffmpeg;
        ffmpegRecorded.video = analyse(recordingOf("ffmpeg" + size));
        RunFigures oursRecorded = ours;
        oursRecorded.video = analyse(recordingOf("castkit" + size));
        state.SetIterationTime(ours.seconds + ffmpeg.seconds + ffmpegVideoOnly.seconds);
        report(state, "castkit", oursRecorded);
        report(state, "ffmpeg", ffmpegRecorded);
        if (ffmpegRecorded.cpuMsPerFrame() > 0)
            state.counters["cpu_ratio"] = oursRecorded.cpuMsPerFrame() / ffmpegRecorded.cpuMsPerFrame();
        state.counters["ffmpeg_video_only_latency_ms"] = ffmpegVideoOnly.latency.medianMs;
        state.counters["ffmpeg_video_only_latency_p95_ms"] = ffmpegVideoOnly.latency.p95Ms;
        // Our path's delay beside the encoder's own.
        state.counters["castkit_encoder_delay_ms"] = encoder.medianMs;
        state.counters["castkit_encoder_delay_p95_ms"] = encoder.p95Ms;
        state.counters["castkit_path_without_encoder_ms"] = ours.latency.medianMs - encoder.medianMs;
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
