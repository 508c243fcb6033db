// CPU cost of capturing and encoding the sound:
// - the audio thread (velvane-audio) during a capture of a 48 kHz system
//   sound and a 48 kHz microphone on a private PulseAudio server, in CPU
//   time per frame period of a 30 fps live (33.3 ms), read from the
//   thread's /proc/self/task/<tid>/stat, with its wake-ups per second;
// - the whole process capturing the system sound alone, side by side with
//   ffmpeg on the same server:
//     ffmpeg -f pulse -i speakers.monitor -c:a aac -b:a 128k -f null -
// - one 10 ms block through the pure pipeline (48 kHz source, down-mix,
//   resampling, gate, mixing, AAC), through the resampler alone (with its
//   pass band and fold-back) and through the AAC encoder alone.
//
// SOUNDGRAB_BENCH_SECONDS sets the length of the captures (20 by default).
// For a profile of the audio thread:
//   valgrind --tool=callgrind --separate-threads=yes
//     build/bench-bin/soundgrab_bench --benchmark_filter=AudioThread
// then callgrind_annotate the file of the thread that runs mainAudioThread.

#include "aacencoder.h"
#include "audiomixer.h"
#include "childprocess.h"
#include "fakeaudiosource.h"
#include "isoundgrab.h"
#include "noisegatefilter.h"
#include "pulseserver.h"
#include "tempdir.h"
#include "timeunits.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Long enough that start-up costs disappear in the figure.
constexpr int kDefaultCaptureSeconds = 20;
// The frame period of a 30 fps live, in which the figure is given.
constexpr double kFramePeriodMs = 1000.0 / 30.0;
// What the engine names its audio thread.
constexpr char kAudioThreadName[] = "velvane-audio";

int captureSeconds()
{
    const char* text = std::getenv("SOUNDGRAB_BENCH_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : kDefaultCaptureSeconds;
}

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Started on first use, stopped at exit: 440 Hz on a 48 kHz stereo card
// as the system sound, 1000 Hz on a 48 kHz mono line that the microphone
// source "mic" records (a capture source, not a monitor).
testsupport::PulseServer& server()
{
    struct Started {
        testsupport::PulseServer pulse{testsupport::PulseServer::toneSinksScript(
            {{"speakers", "Speakers", 48000, 2, "", 440}, {"micline", "Line", 48000, 1, "mono", 1000}})};
        Started()
        {
            if (!pulse.isRunning())
                return;
            pulse.loadModule("module-remap-source", "master=micline.monitor source_name=mic "
                                                    "source_properties=device.description=Microphone");
            pulse.waitUntilSinksKeepPace();
        }
    };
    static Started started;
    return started.pulse;
}

// The kernel's task id of this process's thread of that name; 0 for none.
pid_t threadIdNamed(const std::string& name)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        if (std::getline(comm, taskName) && taskName == name)
            return static_cast<pid_t>(std::stol(task.path().filename().string()));
    }
    return 0;
}

// What a thread has cost so far and how often it woke.
struct ThreadUsage {
    double userMs = 0; // from stat (clock ticks)
    double systemMs = 0;
    double runNs = 0;  // time on a CPU, from schedstat (nanoseconds)
    long switches = 0; // voluntary and involuntary context switches
};

ThreadUsage threadUsage(pid_t tid)
{
    ThreadUsage usage;
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    std::ifstream statFile(task + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The fields after the name, which may hold spaces, in brackets.
    const size_t close = stat.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        // State is field 3; utime and stime are 14 and 15.
        unsigned long utime = 0;
        unsigned long stime = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index == 14)
                utime = std::stoul(field);
            if (index == 15)
                stime = std::stoul(field);
        }
        const double msPerTick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
        usage.userMs = static_cast<double>(utime) * msPerTick;
        usage.systemMs = static_cast<double>(stime) * msPerTick;
    }
    std::ifstream schedstat(task + "/schedstat");
    schedstat >> usage.runNs;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            usage.switches += std::stol(line.substr(line.find(':') + 1));
    }
    return usage;
}

void reportCpu(benchmark::State& state, double cpu, double wallSeconds, double audioSeconds)
{
    state.SetIterationTime(wallSeconds);
    state.counters["cpu_ms_per_audio_min"] = cpu / audioSeconds * 60.0 * 1000.0;
    state.counters["core_percent"] = cpu / wallSeconds * 100.0;
}

class PacketCounter : public sigslot::has_slots {
public:
    ~PacketCounter() override { disconnect_all(); }
    void onAudioFrame(const KxVelvane::AudioFrameInfo&) { packets.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> packets{0};
};

// The engine's library as the facade loads it, on the benchmark's server;
// the benchmark is skipped when either is missing.
class SoundgrabLibrary {
public:
    explicit SoundgrabLibrary(benchmark::State& state)
    {
        if (!server().isRunning()) {
            state.SkipWithError("PulseAudio did not start");
            return;
        }
        m_handle = ::dlopen("libsoundgrab.so", RTLD_NOW | RTLD_LOCAL);
        if (m_handle)
            m_create = reinterpret_cast<CreateSoundgrabFunc>(::dlsym(m_handle, "createSoundgrab"));
        if (!m_create)
            state.SkipWithError("libsoundgrab.so not found");
    }
    ~SoundgrabLibrary()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    SoundgrabLibrary(const SoundgrabLibrary&) = delete;
    SoundgrabLibrary& operator=(const SoundgrabLibrary&) = delete;

    bool loaded() const { return m_create != nullptr; }
    KxVelvane::ISoundgrab* create() const { return m_create(); }

private:
    void* m_handle = nullptr;
    CreateSoundgrabFunc m_create = nullptr;
};

void BM_SoundgrabCapture(benchmark::State& state)
{
    const SoundgrabLibrary library(state);
    if (!library.loaded())
        return;
    for (auto _ : state) {
        KxVelvane::ISoundgrab* engine = library.create();
        PacketCounter counter;
        engine->sigAudioFrame.connect(&counter, &PacketCounter::onAudioFrame);
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        engine->startCapture(L"Default", L"Disable", 70);
        std::this_thread::sleep_for(std::chrono::seconds(captureSeconds()));
        engine->stopCapture();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        engine->release();
        const double audioSeconds = counter.packets.load() * 1024.0 / 44100.0;
        reportCpu(state, cpuSeconds(after) - cpuSeconds(before), wall, audioSeconds);
        state.counters["packets"] = counter.packets.load();
    }
}

// What the system sound carries besides its tone.
enum class SystemSound { Tone = 0, Music = 1 };

// Something like music played by ffmpeg into the system-sound card on top
// of its tone, for as long as it lives: chords of many partials that come
// and go, different on the two sides, over pink noise. The encoder's work
// depends on what it codes, and a lone tone is the least of it.
class MusicPlayer {
public:
    MusicPlayer()
        : m_player({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                    "aevalsrc='" + chord({110, 220, 277.18, 329.63, 440, 659.25, 880, 1318.5, 2637, 5274, 10548}, 1) +
                        "|" + chord({146.83, 246.94, 293.66, 392, 493.88, 587.33, 987.77, 1975.5, 3951, 7902}, 2) +
                        "':s=48000",
                    "-f", "lavfi", "-i", "anoisesrc=r=48000:c=pink:a=0.04", "-filter_complex",
                    "[0][1]amix=inputs=2:normalize=0", "-f", "pulse", "-device", "speakers", "music"},
                   m_output.path())
    {
    }
    bool started() const { return m_player.started(); }
    // Empty while it plays; why it stopped otherwise.
    std::string failure()
    {
        return m_player.running() ? std::string() : "ffmpeg stopped playing: " + m_player.standardError();
    }

private:
    // Partials that swell and fade at their own pace, phase by `seed`.
    static std::string chord(std::initializer_list<double> hertz, int seed)
    {
        std::string sum;
        int k = 0;
        for (double f : hertz) {
            const double level = 0.05 / (1 + 0.4 * k);
            sum += (sum.empty() ? "" : "+") + std::to_string(level) + "*sin(2*PI*" + std::to_string(f) + "*t+" +
                   std::to_string(seed * k) + ")*(1+0.8*sin(2*PI*" + std::to_string(0.3 + 0.17 * k) + "*t))";
            ++k;
        }
        return sum;
    }

    testsupport::TempDir m_output;
    testsupport::ChildProcess m_player;
};

// The audio thread alone, capturing the system sound and the microphone:
// its CPU time per frame period of a 30 fps live once packets flow.
void BM_AudioThreadPerFramePeriod(benchmark::State& state)
{
    const SoundgrabLibrary library(state);
    if (!library.loaded())
        return;
    std::unique_ptr<MusicPlayer> music;
    if (static_cast<SystemSound>(state.range(0)) == SystemSound::Music) {
        music = std::make_unique<MusicPlayer>();
        if (!music->started()) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
    }
    for (auto _ : state) {
        KxVelvane::ISoundgrab* engine = library.create();
        PacketCounter counter;
        engine->sigAudioFrame.connect(&counter, &PacketCounter::onAudioFrame);
        engine->startCapture(L"speakers", L"mic", 70);
        // Past the start: the devices' first sound and the encoder's delay.
        while (counter.packets.load() < 2 * 43)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const pid_t tid = threadIdNamed(kAudioThreadName);
        if (tid == 0) {
            engine->release();
            state.SkipWithError("no velvane-audio thread");
            break;
        }
        const ThreadUsage before = threadUsage(tid);
        const int packetsBefore = counter.packets.load();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(captureSeconds()));
        const ThreadUsage after = threadUsage(tid);
        const int packets = counter.packets.load() - packetsBefore;
        const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        engine->stopCapture();
        engine->release();
        if (music && !music->failure().empty()) {
            state.SkipWithError(music->failure().c_str());
            break;
        }

        const double periods = wallMs / kFramePeriodMs;
        state.SetIterationTime(wallMs / 1000.0);
        const double userMs = after.userMs - before.userMs;
        const double systemMs = after.systemMs - before.systemMs;
        state.counters["cpu_ms_per_period"] = (userMs + systemMs) / periods;
        state.counters["user_ms_per_period"] = userMs / periods;
        state.counters["sys_ms_per_period"] = systemMs / periods;
        state.counters["run_ms_per_period"] = (after.runNs - before.runNs) / 1e6 / periods;
        state.counters["wakeups_per_s"] = static_cast<double>(after.switches - before.switches) * 1000.0 / wallMs;
        state.counters["packets_per_s"] = packets * 1000.0 / wallMs;
    }
}

void BM_FfmpegCapture(benchmark::State& state)
{
    if (!server().isRunning()) {
        state.SkipWithError("PulseAudio did not start");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string seconds = std::to_string(captureSeconds());
            std::freopen("/dev/null", "w", stdout);
            ::execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "pulse", "-i", "speakers.monitor",
                     "-t", seconds.c_str(), "-c:a", "aac", "-b:a", "128k", "-f", "null", "-",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        reportCpu(state, cpuSeconds(usage), wall, captureSeconds());
    }
}

// One 10 ms block: a 48 kHz stereo system sound and a mono microphone
// through down-mix, resampling, gate, mixing and AAC, as the audio thread
// runs them.
void BM_BlockPipeline(benchmark::State& state)
{
    soundgrabtest::FakeAudioSource desktop(2, 48000);
    soundgrabtest::FakeAudioSource mic(1, 44100);
    NoiseGateFilter gate;
    gate.SetThreshold(70);
    mic.AddFilter(&gate);
    AudioMixer mixer;
    mixer.setSources(&desktop, &mic);
    AACEncoder encoder(128);
    uint64_t desktopFrame = 0;
    uint64_t micFrame = 0;
    uint64_t stamp = 100000;
    mixer.reset(stamp * kxplat::kNsPerMs);
    // Keep the sources 100 ms ahead of the mix's clock, as a device buffer
    // would be; the clock moves 10 ms a block.
    auto feed = [&] {
        desktop.queue(soundgrabtest::sinePiece(480, 2, 48000, 440, 0.5, desktopFrame), stamp);
        mic.queue(soundgrabtest::sinePiece(441, 1, 44100, 1000, 0.5, micFrame), stamp);
        stamp += 10;
    };
    for (int i = 0; i < 10; ++i)
        feed();
    for (auto _ : state) {
        state.PauseTiming();
        feed();
        state.ResumeTiming();
        const uint64_t nowNs = (stamp - 80) * kxplat::kNsPerMs;
        while (mixer.isBlockReady(1.0f, 1.0f, nowNs)) {
            float* mixed = nullptr;
            uint64_t blockStamp = 0;
            mixer.mixNextBlock(mixed, blockStamp);
            EncodedPacket packet;
            benchmark::DoNotOptimize(encoder.EncodeBlock(mixed, 441, packet, blockStamp));
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The sources' resampler as they run it: libsamplerate's fastest sinc on
// interleaved stereo, fed 10 ms at a time.
class BenchResampler {
public:
    BenchResampler(int inRate, int outRate, int channels)
        : m_state(src_new(SRC_SINC_FASTEST, channels, &m_error)), m_ratio(double(outRate) / inRate)
    {
    }
    ~BenchResampler()
    {
        if (m_state)
            src_delete(m_state);
    }
    BenchResampler(const BenchResampler&) = delete;
    BenchResampler& operator=(const BenchResampler&) = delete;

    // The frames made from `frames` frames of `in` into `out` (room for
    // `room` frames).
    int process(const float* in, int frames, float* out, int room)
    {
        SRC_DATA data {};
        data.data_in = in;
        data.input_frames = frames;
        data.data_out = out;
        data.output_frames = room;
        data.src_ratio = m_ratio;
        if (!m_state || src_process(m_state, &data) != 0)
            return 0;
        return static_cast<int>(data.output_frames_gen);
    }

private:
    int m_error = 0;
    SRC_STATE* m_state;
    double m_ratio;
};

// A tone through the resampler from 48 kHz: the level that comes out, in dB
// of the level that went in, after the filter's start. Above 22.05 kHz all
// that comes out has folded back into the band.
double resampledLevelDb(double hertz)
{
    BenchResampler resampler(48000, 44100, 2);
    const double amplitude = 0.5;
    uint64_t frame = 0;
    std::vector<float> out(2 * 600);
    double sum = 0;
    size_t counted = 0;
    for (int block = 0; block < 200; ++block) {
        const std::vector<float> in = soundgrabtest::sinePiece(480, 2, 48000, hertz, amplitude, frame);
        const int made = resampler.process(in.data(), 480, out.data(), 600);
        for (int i = 0; block >= 20 && i < made; ++i, ++counted)
            sum += double(out[2 * i]) * out[2 * i];
    }
    const double rms = std::sqrt(sum / static_cast<double>(counted));
    return 20.0 * std::log10(rms / (amplitude / std::sqrt(2.0)));
}

// One 10 ms block of 48 kHz stereo to 44.1 kHz, with what the filter does
// to tones in the band and beyond it.
void BM_ResampleBlock(benchmark::State& state)
{
    BenchResampler resampler(48000, 44100, 2);
    uint64_t frame = 0;
    const std::vector<float> in = soundgrabtest::sinePiece(480, 2, 48000, 440, 0.5, frame);
    std::vector<float> out(2 * 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(resampler.process(in.data(), 480, out.data(), 600));
    state.counters["db_at_16k"] = resampledLevelDb(16000);
    state.counters["db_at_18k"] = resampledLevelDb(18000);
    state.counters["db_at_20k"] = resampledLevelDb(20000);
    state.counters["folded_db_from_23k"] = resampledLevelDb(23000);
}

// One 10 ms block through the AAC encoder alone.
void BM_AacEncodeBlock(benchmark::State& state)
{
    AACEncoder encoder(128);
    // One second of 440 Hz loops without a seam: 100 blocks.
    uint64_t frame = 0;
    std::vector<float> second = soundgrabtest::sinePiece(44100, 2, 44100, 440, 0.5, frame);
    uint64_t stamp = 1000;
    size_t block = 0;
    for (auto _ : state) {
        EncodedPacket packet;
        stamp += 10;
        benchmark::DoNotOptimize(encoder.EncodeBlock(second.data() + block * 882, 441, packet, stamp));
        block = (block + 1) % 100;
    }
}

} // namespace

BENCHMARK(BM_ResampleBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AacEncodeBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockPipeline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioThreadPerFramePeriod)
    ->ArgName("music")
    ->Arg(static_cast<int>(SystemSound::Tone))
    ->Arg(static_cast<int>(SystemSound::Music))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SoundgrabCapture)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FfmpegCapture)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
