// velvane_flashburst: events of picture and sound at one instant, for tests
// that measure a live's sound against its picture. One process on one
// monotonic clock: at each event its window turns white (for 300 ms) and, at
// the same instant, a 30 ms tone burst goes into the system sound, written to
// a playback stream of 10 ms latency as games write, and into a microphone:
// written to a playback stream into the null sink whose monitor a remap
// source makes a microphone of, or into the FIFO of a pipe source, in pieces
// each written when its last sample is due, at the nominal rate or off it by
// a fraction (a sound card's clock a little fast or slow); the microphone
// hears a quiet hum besides, as in a room. Events come 1.7 to
// 2.3 s apart, irregularly. A probe thread reads the window's middle pixel
// every 1 ms to tell when each flash showed.
//
//   velvane_flashburst --width W --height H --events N [--first-ms MS]
//       [--seed S] [--system-sink SINK] [--system-hz HZ] [--mic-sink SINK |
//       --mic-fifo PATH [--mic-rate HZ] [--mic-piece-ms MS]
//       [--mic-rate-error FRACTION]] [--mic-hz HZ]
//
// It prints "window <id>" once its window shows, then for each event, once
// it is over, "event <index> <flash> <flash seen> <system heard> <mic heard>"
// in ns of CLOCK_MONOTONIC (0 where that sound is not played; "heard" is when
// the sound server plays the burst, or the time of the burst's first sample
// in the pipe), and "done" after the last. It ends after the last event, or
// when its parent goes.

#include "flashburstoptions.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kFlashNs = 300 * kNsPerMs;
constexpr double kBurstSeconds = 0.030;
// Low enough that both bursts over a tone at half scale stay clear of full scale.
constexpr double kBurstAmplitude = 0.2;
// A raised-cosine edge keeps the burst free of clicks outside its band.
constexpr double kEdgeSeconds = 0.001;
// A microphone hears its room too: a quiet hum (-46 dB, far below the bursts'
// bands) keeps its noise gate open, so a burst is not ramped in by the gate.
constexpr double kHumHz = 250;
constexpr double kHumAmplitude = 0.005;
// The players write this much at a time: the burst starts within it.
constexpr double kPlayerChunkSeconds = 0.002;
constexpr int kPlayerLatencyMs = 10;
// A player that comes to an event later than this leaves its burst out.
constexpr int64_t kStaleNs = 20 * kNsPerMs;
// A 10 ms stream never holds this much: a larger latency figure comes from
// timing the loaded server has not refreshed since an underrun (it counts
// all written since as queued). The figure is asked again, and a burst whose
// figure stays stale this long is told as heard at an unknown moment.
constexpr int64_t kMostPlayerLatencyNs = 250 * kNsPerMs;
constexpr int64_t kLatencyRetryNs = 500 * kNsPerMs;
constexpr int64_t kLatencyAskNs = 2 * kNsPerMs;
// An event is told this long after its flash (before the next one).
constexpr int64_t kReportNs = 1000 * kNsPerMs;
constexpr int kPlayerRate = 48000;
constexpr int64_t kMinStepMs = 1700;
constexpr int64_t kMaxStepMs = 2300;

int64_t nowNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void sleepUntil(int64_t targetNs)
{
    const timespec ts {static_cast<time_t>(targetNs / kNsPerSecond), static_cast<long>(targetNs % kNsPerSecond)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

using Options = testsupport::FlashBurstOptions;
using testsupport::kHeardUnknown;

// The burst's sample at `seconds` after its start; 0 outside it.
float burstAt(double seconds, double hz)
{
    if (seconds < 0 || seconds >= kBurstSeconds)
        return 0.0f;
    double edge = 1.0;
    if (seconds < kEdgeSeconds)
        edge = 0.5 - 0.5 * std::cos(M_PI * seconds / kEdgeSeconds);
    else if (seconds > kBurstSeconds - kEdgeSeconds)
        edge = 0.5 - 0.5 * std::cos(M_PI * (kBurstSeconds - seconds) / kEdgeSeconds);
    return float(kBurstAmplitude * edge * std::sin(2.0 * M_PI * hz * seconds));
}

// Everything the threads share: the schedule is made before any starts.
struct Shared {
    std::vector<int64_t> flashNs;
    std::vector<std::atomic<int64_t>> seenNs;
    std::vector<std::atomic<int64_t>> systemHeardNs;
    std::vector<std::atomic<int64_t>> micHeardNs;
    std::atomic<bool> stop{false};
    explicit Shared(size_t events) : flashNs(events), seenNs(events), systemHeardNs(events), micHeardNs(events) {}
};

float humAt(int64_t frame, double rate)
{
    return float(kHumAmplitude * std::sin(2.0 * M_PI * kHumHz * double(frame) / rate));
}

// A playback stream of 10 ms latency: silence (or a microphone's hum), and a
// burst starting with the first chunk written at or after each event.
void play(const std::string& sink, double hz, bool hum, Shared& shared, std::vector<std::atomic<int64_t>>& heard,
          const char* role)
{
    const pa_sample_spec spec {PA_SAMPLE_FLOAT32LE, kPlayerRate, 1};
    pa_buffer_attr attr {};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(kPlayerLatencyMs * 1000, &spec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "velvane_flashburst", PA_STREAM_PLAYBACK, sink.c_str(), role, &spec, nullptr, &attr, &error);
    if (!stream) {
        std::fprintf(stderr, "flashburst: no playback on %s: %s\n", sink.c_str(), pa_strerror(error));
        return;
    }
    const auto chunk = size_t(kPlayerChunkSeconds * kPlayerRate);
    std::vector<float> samples(chunk);
    size_t next = 0;             // the next event to start
    int64_t burstFrame = -1;     // where the burst playing now started
    size_t unheard = SIZE_MAX;   // the burst whose moment is not known yet
    int64_t unheardSinceNs = 0;
    for (int64_t frame = 0; !shared.stop.load(); frame += int64_t(chunk)) {
        const int64_t now = nowNs();
        // An event from before the stream was writing has no burst.
        while (next < shared.flashNs.size() && shared.flashNs[next] + kStaleNs < now)
            ++next;
        if (next < shared.flashNs.size() && shared.flashNs[next] <= now) {
            if (unheard != SIZE_MAX)
                heard[unheard].store(kHeardUnknown);
            burstFrame = frame;
            unheard = next++;
            unheardSinceNs = now;
        }
        for (size_t i = 0; i < chunk; ++i) {
            const int64_t n = frame + int64_t(i);
            samples[i] = (burstFrame < 0 ? 0.0f : burstAt(double(n - burstFrame) / kPlayerRate, hz)) +
                         (hum ? humAt(n, kPlayerRate) : 0.0f);
        }
        if (pa_simple_write(stream, samples.data(), samples.size() * sizeof(float), &error) < 0) {
            std::fprintf(stderr, "flashburst: playback on %s failed: %s\n", sink.c_str(), pa_strerror(error));
            break;
        }
        if (unheard != SIZE_MAX) {
            // Asked after the write, so a player the loaded machine held
            // back before it is timed by when it wrote: what is queued plays
            // first, and the burst began as many frames before the end of
            // the queue as were written since. A figure whose moment is not
            // known to a couple of ms is asked again.
            const int64_t askedNs = nowNs();
            const auto latencyNs = int64_t(pa_simple_get_latency(stream, &error)) * 1000;
            const int64_t answeredNs = nowNs();
            const int64_t queuedSinceBurst = frame + int64_t(chunk) - burstFrame;
            if (latencyNs <= kMostPlayerLatencyNs && answeredNs - askedNs <= kLatencyAskNs) {
                heard[unheard].store((askedNs + answeredNs) / 2 + latencyNs -
                                     queuedSinceBurst * kNsPerSecond / kPlayerRate);
                unheard = SIZE_MAX;
            } else if (answeredNs - unheardSinceNs > kLatencyRetryNs) {
                std::fprintf(stderr, "flashburst: %s latency stays at %lld ms: when its burst is heard is unknown\n",
                             role, static_cast<long long>(latencyNs / kNsPerMs));
                heard[unheard].store(kHeardUnknown);
                unheard = SIZE_MAX;
            }
        }
    }
    pa_simple_free(stream);
}

// The FIFO of a pipe source: each piece written when its last sample is due,
// its samples at the nominal rate times (1 + error) of our clock, as 16-bit
// samples: the pipe source reads what has come in blocks of 64 KiB, so a
// piece of 500 ms fits one and is handed on whole, as such a device hands it
// (in floats it would be cut in two and its rest handed on with the next).
void feedPipe(const Options& o, Shared& shared, int64_t startNs)
{
    const int fd = ::open(o.micFifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "flashburst: cannot open %s: %s\n", o.micFifo.c_str(), std::strerror(errno));
        return;
    }
    const double rate = o.micRate * (1.0 + o.micRateError);
    std::vector<int64_t> burstFrame(shared.flashNs.size());
    for (size_t e = 0; e < burstFrame.size(); ++e) {
        burstFrame[e] = int64_t(std::ceil(double(shared.flashNs[e] - startNs) * rate / kNsPerSecond));
        shared.micHeardNs[e].store(startNs + int64_t(double(burstFrame[e]) * kNsPerSecond / rate));
    }
    std::vector<float> piece;
    std::vector<int16_t> samples;
    int64_t frame = 0;
    size_t event = 0;
    for (int64_t k = 1; !shared.stop.load(); ++k) {
        const int64_t dueNs = startNs + k * o.micPieceMs * kNsPerMs;
        sleepUntil(dueNs);
        const auto end = int64_t(std::floor(double(k * o.micPieceMs) * rate / 1000.0));
        piece.assign(size_t(end - frame), 0.0f);
        for (int64_t n = frame; n < end; ++n) {
            while (event + 1 < burstFrame.size() && burstFrame[event + 1] <= n)
                ++event;
            piece[size_t(n - frame)] = humAt(n, rate);
            if (event < burstFrame.size())
                piece[size_t(n - frame)] += burstAt(double(n - burstFrame[event]) / rate, o.micHz);
        }
        frame = end;
        samples.resize(piece.size());
        for (size_t i = 0; i < piece.size(); ++i)
            samples[i] = int16_t(std::lround(std::clamp(piece[i], -1.0f, 1.0f) * 32767.0f));
        const char* bytes = reinterpret_cast<const char*>(samples.data());
        size_t left = samples.size() * sizeof(int16_t);
        while (left > 0) {
            const ssize_t written = ::write(fd, bytes, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                ::close(fd);
                return;
            }
            bytes += written;
            left -= size_t(written);
        }
    }
    ::close(fd);
}

bool isWhite(Display* display, Window root, int x, int y)
{
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) > 0x80 && ((pixel >> 16) & 0xFF) > 0x80;
}

// Reads the window's middle pixel every 1 ms: when did each flash show?
void probe(const char* displayName, int x, int y, Shared& shared)
{
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    bool white = false;
    int64_t next = nowNs();
    while (!shared.stop.load()) {
        next += kNsPerMs;
        sleepUntil(next);
        const bool now = isWhite(display, root, x, y);
        if (now && !white) {
            const int64_t seen = nowNs();
            for (size_t e = shared.flashNs.size(); e-- > 0;) {
                if (shared.flashNs[e] <= seen) {
                    int64_t none = 0;
                    shared.seenNs[e].compare_exchange_strong(none, seen);
                    break;
                }
            }
        }
        white = now;
    }
    XCloseDisplay(display);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!options.parse(argc, argv)) {
        std::fprintf(stderr, "flashburst: bad arguments\n");
        return 2;
    }
    // Nothing of it outlives the test that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "flashburst: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(options.width),
                                        unsigned(options.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName(display, window, "velvane_flashburst");
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapRaised(display, window);
    for (XEvent event {}; event.type != MapNotify;)
        XNextEvent(display, &event);
    GC gc = XCreateGC(display, window, 0, nullptr);
    const auto fill = [&](bool white) {
        XSetForeground(display, gc, white ? WhitePixel(display, screen) : BlackPixel(display, screen));
        XFillRectangle(display, window, gc, 0, 0, unsigned(options.width), unsigned(options.height));
        XFlush(display);
    };
    fill(false);
    XSync(display, False);
    std::printf("window %lu\n", window);
    std::fflush(stdout);

    const int64_t startNs = nowNs();
    Shared shared(size_t(options.events));
    std::mt19937 random(options.seed);
    int64_t at = startNs + options.firstMs * kNsPerMs;
    for (int64_t& flash : shared.flashNs) {
        flash = at;
        at += (kMinStepMs + int64_t(random() % uint32_t(kMaxStepMs - kMinStepMs + 1))) * kNsPerMs +
              int64_t(random() % uint32_t(kNsPerMs));
    }

    std::vector<std::thread> threads;
    threads.emplace_back(probe, DisplayString(display), options.width / 2, options.height / 2, std::ref(shared));
    if (!options.systemSink.empty())
        threads.emplace_back(play, options.systemSink, options.systemHz, false, std::ref(shared),
                             std::ref(shared.systemHeardNs), "game");
    if (!options.micSink.empty())
        threads.emplace_back(play, options.micSink, options.micHz, true, std::ref(shared),
                             std::ref(shared.micHeardNs), "voice");
    else if (!options.micFifo.empty())
        threads.emplace_back(feedPipe, std::cref(options), std::ref(shared), startNs);

    for (size_t e = 0; e < shared.flashNs.size(); ++e) {
        sleepUntil(shared.flashNs[e]);
        fill(true);
        sleepUntil(shared.flashNs[e] + kFlashNs);
        fill(false);
        // Told once the players know when they were heard.
        sleepUntil(shared.flashNs[e] + kReportNs);
        std::printf("event %zu %lld %lld %lld %lld\n", e, static_cast<long long>(shared.flashNs[e]),
                    static_cast<long long>(shared.seenNs[e].load()),
                    static_cast<long long>(shared.systemHeardNs[e].load()),
                    static_cast<long long>(shared.micHeardNs[e].load()));
        std::fflush(stdout);
    }
    sleepUntil(nowNs() + kNsPerSecond);
    shared.stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    std::printf("done\n");
    std::fflush(stdout);
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
