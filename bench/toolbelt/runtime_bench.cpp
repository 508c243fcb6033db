// Costs on the per-frame paths: reading the clock, emitting a frame signal,
// and how late the multimedia timer's ticks come.

#include "cmultimediatimer.h"
#include "pubfunc.h"
#include "sigslot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct FrameReceiver : sigslot::has_slots {
    void onFrame(const char* data, int size) { benchmark::DoNotOptimize(checksum += data[0] + size); }
    int checksum = 0;
};

void BM_ClockNs(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pubfunc::getQPCTimeNS());
}
BENCHMARK(BM_ClockNs);

void BM_ClockMs(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pubfunc::getQPCTimeMS());
}
BENCHMARK(BM_ClockMs);

// One emission of a frame signal to N receivers.
void BM_EmitFrame(benchmark::State& state)
{
    xsignals::signal<void(const char*, int)> frame;
    // The signal is given raw pointers, so each receiver is a heap object of its own: the vector
    // may move its unique_ptrs as it grows, but the receivers stay where they are.
    std::vector<std::unique_ptr<FrameReceiver>> receivers;
    for (int i = 0; i < state.range(0); ++i) {
        receivers.push_back(std::make_unique<FrameReceiver>());
        frame.connect(receivers.back().get(), &FrameReceiver::onFrame);
    }
    const char pixels[16] = {1};
    for (auto _ : state)
        frame.emit(pixels, sizeof pixels);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmitFrame)->Arg(1)->Arg(4)->Arg(16);

// Lateness of ticks against their absolute deadlines, at a camera's 40 ms
// (25 fps) and at 5 ms.
struct TickProbe : sigslot::has_slots {
    // Disconnects while stampsNs and count still exist; the base class's destructor runs only
    // after they are gone.
    ~TickProbe() override { disconnect_all(); }
    void onTick()
    {
        const int k = count.load(std::memory_order_relaxed);
        // Ticks past the 4,096 slots are counted but leave no stamp, so a long run can't write
        // beyond the vector.
        if (k < static_cast<int>(stampsNs.size()))
            stampsNs[k] = pubfunc::getQPCTimeNS();
        // Stored after the stamp and with release order, so a thread that loads k + 1 here also
        // sees stampsNs[k].
        count.store(k + 1, std::memory_order_release);
    }
    std::vector<uint64_t> stampsNs = std::vector<uint64_t>(4096);
    std::atomic<int> count{0};
};

void BM_TimerLateness(benchmark::State& state)
{
    const auto periodMs = static_cast<unsigned int>(state.range(0));
    // 40 ms gives 25 ticks and 5 ms gives 200. A period over 1000 would give 0 and leave the
    // statistics below an empty vector.
    const int ticks = static_cast<int>(1000 / periodMs);  // one second of ticks
    std::vector<double> latenessUs;
    std::vector<double> stopUs;  // how long stop() takes: its thread ends at once
    for (auto _ : state) {
        TickProbe probe;
        CMultimediaTimer timer;
        timer.connect(&probe, &TickProbe::onTick);
        const uint64_t startNs = pubfunc::getQPCTimeNS();
        timer.start(periodMs);
        while (probe.count.load() < ticks)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t stopStartNs = pubfunc::getQPCTimeNS();
        timer.stop();
        stopUs.push_back(static_cast<double>(pubfunc::getQPCTimeNS() - stopStartNs) / 1e3);
        for (int k = 0; k < ticks; ++k) {
            // Deadlines count from the start, not from the previous tick, so drift adds up: at 40
            // ms, k = 0 is due after 40,000,000 ns and k = 24 after 1,000,000,000.
            const uint64_t deadlineNs = startNs + uint64_t(k + 1) * periodMs * 1000000ULL;
            // The times are unsigned, so a tick before its deadline must count as 0 here;
            // subtracting would wrap to a huge number.
            latenessUs.push_back(probe.stampsNs[k] > deadlineNs ? (probe.stampsNs[k] - deadlineNs) / 1e3 : 0.0);
        }
    }
    std::sort(latenessUs.begin(), latenessUs.end());
    double sum = 0;
    for (double us : latenessUs)
        sum += us;
    state.counters["mean_late_us"] = sum / latenessUs.size();
    // With 25 samples the index is 24, the maximum itself; with 200 it is 198, the second largest.
    state.counters["p99_late_us"] = latenessUs[latenessUs.size() * 99 / 100];
    state.counters["max_late_us"] = latenessUs.back();
    state.counters["max_stop_us"] = *std::max_element(stopUs.begin(), stopUs.end());
}
BENCHMARK(BM_TimerLateness)->Arg(40)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
