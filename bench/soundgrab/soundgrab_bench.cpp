// CPU cost of capturing and encoding the system sound, side by side with
// ffmpeg on the same private PulseAudio server:
//   ffmpeg -f pulse -i speakers.monitor -c:a aac -b:a 128k -f null -
// and the cost of one 10 ms block through the pure pipeline (48 kHz source,
// down-mix, resampling, gate, mixing, AAC).

#include "aacencoder.h"
#include "audiomixer.h"
#include "fakeaudiosource.h"
#include "isoundgrab.h"
#include "noisegatefilter.h"
#include "pulseserver.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// Long enough that start-up costs disappear in the figure.
constexpr int kCaptureSeconds = 20;

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Started on first use, stopped at exit.
testsupport::PulseServer& server()
{
    struct Started {
        testsupport::PulseServer pulse{testsupport::PulseServer::toneSinksScript({{"speakers"}})};
        Started() { pulse.waitUntilSinksKeepPace(); }
    };
    static Started started;
    return started.pulse;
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

void BM_SoundgrabCapture(benchmark::State& state)
{
    if (!server().isRunning()) {
        state.SkipWithError("PulseAudio did not start");
        return;
    }
    void* library = ::dlopen("libsoundgrab.so", RTLD_NOW | RTLD_LOCAL);
    auto create = library ? reinterpret_cast<CreateSoundgrabFunc>(::dlsym(library, "createSoundgrab")) : nullptr;
    if (!create) {
        state.SkipWithError("libsoundgrab.so not found");
        return;
    }
    for (auto _ : state) {
        KxVelvane::ISoundgrab* engine = create();
        PacketCounter counter;
        engine->sigAudioFrame.connect(&counter, &PacketCounter::onAudioFrame);
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        engine->startCapture(L"Default", L"Disable", 70);
        std::this_thread::sleep_for(std::chrono::seconds(kCaptureSeconds));
        engine->stopCapture();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        engine->release();
        const double audioSeconds = counter.packets.load() * 1024.0 / 44100.0;
        reportCpu(state, cpuSeconds(after) - cpuSeconds(before), wall, audioSeconds);
        state.counters["packets"] = counter.packets.load();
    }
    ::dlclose(library);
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
            const std::string seconds = std::to_string(kCaptureSeconds);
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
        reportCpu(state, cpuSeconds(usage), wall, kCaptureSeconds);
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
    // Keep the sources 100 ms ahead, as a device buffer would be.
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
        while (mixer.isBlockReady(1.0f, 1.0f)) {
            float* mixed = nullptr;
            uint64_t blockStamp = 0;
            mixer.mixNextBlock(mixed, blockStamp);
            EncodedPacket packet;
            benchmark::DoNotOptimize(encoder.EncodeBlock(mixed, 441, packet, blockStamp));
        }
    }
    state.SetItemsProcessed(state.iterations());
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

BENCHMARK(BM_AacEncodeBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockPipeline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundgrabCapture)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FfmpegCapture)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
