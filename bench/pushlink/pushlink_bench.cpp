// CPU cost of the publisher's send path: a 1080p30 4500 kbit/s stream with
// AAC, from a recorded packet file, through Pushlink into a local nginx RTMP
// ingest (and into a local recording). Reports our process's CPU time
// (user + system) per second of stream.
//
// Run: build/bench-bin/pushlink_bench (needs ffmpeg, nginx and its RTMP module).

#include "pushlink.h"

#include "encodedmedia.h"
#include "nginxrtmp.h"
#include "pubfunc.h"
#include "tempdir.h"
#include "unicode.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

namespace {

struct Fixture {
    testsupport::TempDir dir;
    testsupport::EncodedMedia media;
    std::unique_ptr<testsupport::NginxRtmpServer> server;
    bool ready = false;

    Fixture()
    {
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        testsupport::MediaSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.fps = 30;
        spec.seconds = 10;
        spec.videoBitrateKbps = 4500;
        spec.gopFrames = 60;
        // The stream goes out faster than real time here: the queue must not
        // thin it out.
        pubfunc::setUIConfigureString(L"Pushlink", L"queueLimitMs", L"30000");
        server = std::make_unique<testsupport::NginxRtmpServer>(dir.file("nginx"));
        ready = media.make(dir.path(), spec) && server->start();
    }
};

// Made by the first benchmark that needs it; main() ends it (the server
// stopped, the folder removed) before the program exits.
std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void sendAll(Pushlink& publisher, const testsupport::EncodedMedia& media, uint32_t offsetMs)
{
    publisher.setAVConfigInfo(media.avcHeader, media.spec.fps, media.spec.videoBitrateKbps, media.spec.width,
                              media.spec.height);
    for (const testsupport::EncodedPacket& p : media.packets) {
        if (p.video)
            publisher.sendVideoFrame(reinterpret_cast<unsigned char*>(const_cast<char*>(p.data.data())),
                                     static_cast<unsigned>(p.data.size()), p.ptsMs + offsetMs, p.dtsMs + offsetMs,
                                     p.key, 0, 0);
        else
            publisher.sendAudioFrame(media.aacHeader, p.data.data(), static_cast<unsigned>(p.data.size()),
                                     p.ptsMs + offsetMs);
    }
}

void BM_SendPathRtmp(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("ffmpeg or nginx missing");
        return;
    }
    const bool record = state.range(0) != 0;
    double cpu = 0;
    double streamSeconds = 0;
    uint32_t iteration = 0;
    for (auto _ : state) {
        auto* publisher = new Pushlink;
        publisher->init();
        if (!publisher->connect(f.server->applicationUrl(), "bench" + std::to_string(iteration))) {
            state.SkipWithError("connect failed");
            publisher->release();
            return;
        }
        if (record)
            publisher->startRecord(kxplat::utf8ToWide(f.dir.file("records")));
        const double before = cpuSeconds();
        sendAll(*publisher, f.media, iteration * 20000u);
        // Disconnect drains the queue: everything queued has been written.
        publisher->stopRecord();
        publisher->disconnect();
        cpu += cpuSeconds() - before;
        streamSeconds += f.media.spec.seconds;
        publisher->release();
        ++iteration;
    }
    state.counters["cpu_ms_per_stream_s"] = benchmark::Counter(cpu * 1000 / streamSeconds);
    state.counters["cpu_percent_of_core"] = benchmark::Counter(cpu * 100 / streamSeconds);
}
BENCHMARK(BM_SendPathRtmp)->Arg(0)->Arg(1)->ArgName("record")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
