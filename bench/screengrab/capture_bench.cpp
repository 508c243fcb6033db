// CPU per captured frame at 1920 × 1080 and 30 fps: DesktopCapture against
// `ffmpeg -f x11grab -framerate 30 -video_size 1920x1080 -i :N -c:v rawvideo
// -f null -`, one after the other on the same private Xvfb display. Both
// copy through MIT-SHM and draw the pointer; the X server's share of the
// work (the copy into shared memory) is counted for both, from its own
// run-time statistics. A third run follows a window of the screen's size
// and copies its own pixels (Composite), as a window live does.
//
//   build/bench-bin/screengrab_capture_bench

#include "desktopcapture.h"
#include "tempdir.h"
#include "xvfbserver.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

// After the other headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>

namespace {

constexpr int kFps = 30;
constexpr int kFrames = 300; // ten seconds of each

testsupport::XvfbServer* g_server = nullptr;
double g_oursMsPerFrame = 0.0;
double g_ffmpegMsPerFrame = 0.0;
double g_windowMsPerFrame = 0.0;

double processCpuMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The X server's time on a processor so far, from the scheduler's statistics.
double serverCpuMs()
{
    std::ifstream in("/proc/" + std::to_string(g_server->pid()) + "/schedstat");
    unsigned long long runNs = 0;
    in >> runNs;
    return static_cast<double>(runNs) / 1e6;
}

double wallSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void report(benchmark::State& state, int frames, double clientMs, double serverMs, double* total)
{
    state.counters["frames"] = frames;
    state.counters["client_ms_per_frame"] = clientMs / frames;
    state.counters["xserver_ms_per_frame"] = serverMs / frames;
    state.counters["cpu_ms_per_frame"] = (clientMs + serverMs) / frames;
    *total = (clientMs + serverMs) / frames;
}

struct CountingReceiver : sigslot::has_slots {
    ~CountingReceiver() override { disconnect_all(); }
    void onFrame(const KxVelvane::videoFrameInfo& frame)
    {
        benchmark::DoNotOptimize(frame.data[frame.size / 2]);
        frames.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> frames {0};
};

// Our capture of the screen, or of `follow`'s own pixels.
void runCapture(benchmark::State& state, WId follow, double* msPerFrame)
{
    for (auto _ : state) {
        DesktopCapture::FrameSignal signal;
        CountingReceiver receiver;
        signal.connect(&receiver, &CountingReceiver::onFrame);
        DesktopCapture capture(signal);
        capture.setVideoFps(kFps);
        capture.setCaptureRect(QRect(0, 0, 1920, 1080));
        capture.setFollowWindow(follow);

        const double clientStart = processCpuMs();
        const double serverStart = serverCpuMs();
        const auto wallStart = std::chrono::steady_clock::now();
        capture.startCapture();
        while (receiver.frames.load(std::memory_order_relaxed) < kFrames)
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // rarely: this thread is measured too
        capture.stopCapture();
        state.SetIterationTime(wallSeconds(wallStart));
        report(state, receiver.frames.load(), processCpuMs() - clientStart, serverCpuMs() - serverStart, msPerFrame);
    }
}

void BM_Screengrab1080p30(benchmark::State& state)
{
    runCapture(state, 0, &g_oursMsPerFrame);
}
BENCHMARK(BM_Screengrab1080p30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ScreengrabWindow1080p30(benchmark::State& state)
{
    Display* display = XOpenDisplay(g_server->display().c_str());
    if (!display) {
        state.SkipWithError("no display");
        return;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0x3070B0);
    XMapWindow(display, window);
    XSync(display, False);
    runCapture(state, static_cast<WId>(window), &g_windowMsPerFrame);
    XCloseDisplay(display);
}
BENCHMARK(BM_ScreengrabWindow1080p30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_FfmpegX11grab1080p30(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string frames = std::to_string(kFrames);
        const double serverStart = serverCpuMs();
        const auto wallStart = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-framerate", "30",
                     "-video_size", "1920x1080", "-i", g_server->display().c_str(), "-frames:v", frames.c_str(),
                     "-c:v", "rawvideo", "-f", "null", "-", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage {};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg did not run");
            return;
        }
        state.SetIterationTime(wallSeconds(wallStart));
        const double clientMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        report(state, kFrames, clientMs, serverCpuMs() - serverStart, &g_ffmpegMsPerFrame);
    }
}
BENCHMARK(BM_FfmpegX11grab1080p30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    testsupport::XvfbServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    g_server = &server;
    testsupport::ScopedEnv display("DISPLAY", server.display());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_oursMsPerFrame > 0 && g_ffmpegMsPerFrame > 0)
        std::printf("CPU per frame: ours %.3f ms, ffmpeg %.3f ms, ratio %.2f\n", g_oursMsPerFrame,
                    g_ffmpegMsPerFrame, g_oursMsPerFrame / g_ffmpegMsPerFrame);
    if (g_oursMsPerFrame > 0 && g_windowMsPerFrame > 0)
        std::printf("CPU per frame of a followed window's own pixels: %.3f ms, %.2f of the screen's\n",
                    g_windowMsPerFrame, g_windowMsPerFrame / g_oursMsPerFrame);
    return 0;
}
