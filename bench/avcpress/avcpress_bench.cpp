// Encode-only CPU per frame of our encoder against the ffmpeg command with
// libx264, from the same raw BGRA file, with the same x264 settings.
//
//   build/bench-bin/avcpress_bench
//
// Each entry runs both encoders over the file and reports the CPU time per
// frame of each (milliseconds, all threads) and their ratio (ours / ffmpeg).

#include "avcpresstuning.h"
#include "cavcpressimpl.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// Handed to posix_spawnp, so that ffmpeg runs with this program's environment.
extern char** environ;

namespace {

constexpr int kFps = 30;
// Three seconds of picture at kFps. It also sets the texture's spare width and divides the totals
// into per-frame figures.
constexpr int kFrames = 90;

struct Format {
    int width;
    int height;
    int bitrateKbps;
};

// Counts every thread of this process, so x264's own threads are included, but not the ffmpeg
// child.
double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The kernel adds a child's time here only once it has been waited for, so the closing reading
// must follow waitpid.
double childrenCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A game-like picture: a textured background that drifts by a pixel and a
// half a frame, a moving box, and a little noise in every frame, so that x264
// works at a usual quantiser.
class RawFile {
public:
    explicit RawFile(const Format& format) : m_format(format)
    {
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps two benches running at once from writing to, or deleting, each
        // other's file.
        m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/avcpress-bench-" + std::to_string(format.width) + "x" +
                 std::to_string(format.height) + "-" + std::to_string(::getpid()) + ".bgra";
        write();
    }
    ~RawFile() { ::unlink(m_path.c_str()); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    const std::string& path() const { return m_path; }
    // Widened before multiplying, so the product is computed in size_t. A 1280x720 frame is
    // 3,686,400 bytes.
    size_t frameBytes() const { return static_cast<size_t>(m_format.width) * m_format.height * 4; }

private:
    void write()
    {
        const int w = m_format.width;
        const int h = m_format.height;
        // Room for the drift: the last frame, 89, starts 133 pixels in, and the spare width is
        // 180, so a row read from there stays inside the texture.
        const int textureWidth = w + kFrames * 2;
        std::vector<uint8_t> texture(static_cast<size_t>(textureWidth) * h * 3);
        // A fixed seed gives the same picture in every run. It must not be zero, since these
        // shifts and xors would then yield zero for ever.
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            return seed;
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < textureWidth; ++x) {
                uint8_t* t = &texture[(static_cast<size_t>(y) * textureWidth + x) * 3];
                // A checkerboard of 24-pixel squares, 60 or 120. The largest sum below is 120 + 89
                // + 23 = 232, so it fits a byte.
                const int base = ((x / 24 + y / 24) % 2) * 60 + 60;
                t[0] = static_cast<uint8_t>(base + (x * 7 + y * 3) % 90 + next() % 24);
                t[1] = static_cast<uint8_t>(base + (y * 5) % 70 + next() % 24);
                t[2] = static_cast<uint8_t>(base + (x * 2) % 80 + next() % 24);
            }
        }
        std::vector<uint8_t> frame(frameBytes());
        FILE* file = std::fopen(m_path.c_str(), "wb");
        // With no file, the later open in encodeWithAvcpress fails and the entry is reported as an
        // error.
        if (!file)
            return;
        for (int f = 0; f < kFrames; ++f) {
            // Integer division makes the steps alternate between one and two pixels: 0, 1, 3, 4,
            // 6.
            const int shift = f * 3 / 2;
            // The remainder keeps the whole 160-pixel box inside the row; the width must be above
            // 160.
            const int boxX = (f * 11) % (w - 160);
            for (int y = 0; y < h; ++y) {
                uint8_t* row = &frame[static_cast<size_t>(y) * w * 4];
                const uint8_t* source = &texture[(static_cast<size_t>(y) * textureWidth + shift) * 3];
                for (int x = 0; x < w; ++x) {
                    // From -3 to 3, drawn once per pixel and added to all three colours, so the
                    // noise changes brightness rather than hue.
                    const int noise = static_cast<int>(next() % 7) - 3;
                    const bool box = x >= boxX && x < boxX + 160 && y >= h / 3 && y < h / 3 + 160;
                    for (int c = 0; c < 3; ++c) {
                        const int value = box ? 220 - c * 60 : source[x * 3 + c] + noise;
                        row[x * 4 + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
                    }
                    row[x * 4 + 3] = 255;
                }
            }
            std::fwrite(frame.data(), 1, frame.size(), file);
        }
        std::fclose(file);
    }

    Format m_format;
    std::string m_path;
};

// Writes the file on first use and keeps it for later repetitions; the static map deletes it at
// exit. The key is the height alone, so each height must go with a single width.
RawFile& rawFile(const Format& format)
{
    static std::map<int, std::unique_ptr<RawFile>> files;
    auto& file = files[format.height];
    if (!file)
        file = std::make_unique<RawFile>(format);
    return *file;
}

// Ours: init, every frame read from the file and encoded, uninit.
double encodeWithAvcpress(const Format& format, const RawFile& file, int* emitted)
{
    // Declared before the engine, and so destroyed after it: the slot's object outlives the signal
    // connected to it.
    struct Counter : sigslot::has_slots {
        int frames = 0;
        void onFrame(const std::string&, unsigned char*, unsigned int, unsigned int, unsigned int, bool, int)
        {
            ++frames;
        }
    } counter;
    std::vector<uint8_t> frame(file.frameBytes());
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;

    // The buffer and the open file come before the clock starts; engine construction, file reads
    // and uninit fall inside it, as ffmpeg's start, reads and exit do in its own figure.
    const double startMs = processCpuMs();
    CAvcpressImpl engine;
    engine.sigEncodedFrame.connect(&counter, &Counter::onFrame);
    if (!engine.init({format.width, format.height, kFps, format.bitrateKbps, false})) {
        ::close(fd);
        return -1;
    }
    const KxVelvane::KXSize size {static_cast<float>(format.width), static_cast<float>(format.height)};
    for (int f = 0; f < kFrames; ++f) {
        const auto offset = static_cast<off_t>(f) * static_cast<off_t>(frame.size());
        if (::pread(fd, frame.data(), frame.size(), offset) != static_cast<ssize_t>(frame.size()))
            break;
        // Time stamps in milliseconds from 1000: 1000, 1033, 1066, 1100. Multiplying before
        // dividing keeps the rounding from adding up over the frames.
        engine.encodeFrame(frame.data(), static_cast<unsigned>(format.width * 4), size, 1000ul + f * 1000ul / kFps);
    }
    engine.uninit();
    const double cpuMs = processCpuMs() - startMs;
    ::close(fd);
    *emitted = counter.frames;
    return cpuMs;
}

// The ffmpeg command with the same preset, bitrate, key interval, threads
// and the x264 settings we change.
double encodeWithFfmpeg(const Format& format, const RawFile& file)
{
    const std::string sizeText = std::to_string(format.width) + "x" + std::to_string(format.height);
    const std::string rate = std::to_string(format.bitrateKbps) + "k";
    const std::string keyInterval = std::to_string(kFps * avcpress::tuning::kKeyIntervalSeconds);
    const std::string threads = std::to_string(avcpress::tuning::x264ThreadCount(format.width, format.height));
    // Built from the same tuning constants as our encoder, so a change there reaches both sides.
    const std::string x264Params = "sliced-threads=1:sync-lookahead=" +
                                   std::to_string(avcpress::tuning::kSyncLookaheadFrames) +
                                   ":rc-lookahead=" + std::to_string(avcpress::tuning::kRateControlLookaheadFrames) +
                                   ":bframes=" + std::to_string(avcpress::tuning::kBFrames) +
                                   ":filler=1:non-deterministic=1";
    // The null output encodes everything and discards the result, so no muxing to a file is
    // counted. With bufsize equal to the rate, the rate buffer holds one second.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo",
                                     "-pix_fmt", "bgra", "-s", sizeText, "-r", std::to_string(kFps), "-i",
                                     file.path(), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", avcpress::tuning::kPreset,
                                     "-profile:v", avcpress::tuning::kProfile, "-b:v", rate, "-maxrate", rate,
                                     "-bufsize", rate, "-g", keyInterval, "-keyint_min", keyInterval, "-threads",
                                     threads, "-x264-params", x264Params, "-f", "null", "-"};
    // These pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn. The null pointer ends the list, as posix_spawnp requires.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const double startMs = childrenCpuMs();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal or a non-zero exit status counts as failure, so a run cut short gives no figure.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return childrenCpuMs() - startMs;
}

void BM_EncodeCpuPerFrame(benchmark::State& state)
{
    const Format format {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                         static_cast<int>(state.range(2))};
    const RawFile& file = rawFile(format);
    double oursMs = 0;
    double ffmpegMs = 0;
    int emitted = 0;
    for (auto _ : state) {
        oursMs = encodeWithAvcpress(format, file, &emitted);
        ffmpegMs = encodeWithFfmpeg(format, file);
    }
    // Either encoder returns -1 on failure; no counters are then set.
    if (oursMs < 0 || ffmpegMs < 0) {
        state.SkipWithError("an encoder failed (is ffmpeg installed?)");
        return;
    }
    state.counters["ours_cpu_ms_per_frame"] = oursMs / kFrames;
    state.counters["ffmpeg_cpu_ms_per_frame"] = ffmpegMs / kFrames;
    // Below 1 means ours used less CPU: 180 ms against 200 ms gives 0.9.
    state.counters["ratio"] = oursMs / ffmpegMs;
    state.counters["threads"] = avcpress::tuning::x264ThreadCount(format.width, format.height);
    state.SetLabel(std::to_string(emitted) + " of " + std::to_string(kFrames) + " frames out");
}

// One iteration already encodes all the frames with both encoders. The spread comes from three
// repetitions, of which only the aggregates are shown.
BENCHMARK(BM_EncodeCpuPerFrame)
    ->ArgNames({"width", "height", "kbps"})
    ->Args({1280, 720, 2500})
    ->Args({1920, 1080, 4500})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
