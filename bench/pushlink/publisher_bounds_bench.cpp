// How long the publisher's bounded operations take on a bad network, as
// figures rather than test assertions:
// - connect to a server that accepts TCP and never answers (the connect
//   time-out, 5 s);
// - disconnect from a link that stopped reading while a write is stuck
//   (the drain and the close, 1 s each, not the 15 s send time-out);
// - the longest video send call while that link is stalled (a copy into the
//   queue).
//
// Run: build/bench-bin/pushlink_bounds_bench (needs ffmpeg, nginx and its RTMP module).

#include "pushlink.h"

#include "encodedmedia.h"
#include "loopback.h"
#include "nginxrtmp.h"
#include "tcprelay.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Test media and an RTMP ingest for the stalled link, made on first use.
struct Ingest {
    testsupport::TempDir dir;
    testsupport::EncodedMedia media;
    testsupport::NginxRtmpServer server{dir.file("nginx")};
    bool ready = false;
};

// Made on first use; the ingest stops and its folder goes at exit.
Ingest& ingest()
{
    static Ingest stage;
    static const bool prepared = [] {
        ::setenv("XDG_DATA_HOME", stage.dir.file("data").c_str(), 1);
        testsupport::MediaSpec twoSeconds;
        twoSeconds.seconds = 2;
        stage.ready = stage.media.make(stage.dir.path(), twoSeconds) && stage.server.start();
        return true;
    }();
    (void)prepared;
    return stage;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_ConnectToSilentServer(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int port = listener >= 0 ? testsupport::listenOnLoopback(listener, 4) : 0;
    if (port == 0) {
        state.SkipWithError("no listener");
        return;
    }
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live";
    for (auto _ : state) {
        Pushlink publisher;
        publisher.init();
        const auto start = Clock::now();
        const bool connected = publisher.connect(url, "bench");
        state.SetIterationTime(msSince(start) / 1000.0);
        if (connected)
            state.SkipWithError("a silent server accepted the stream");
    }
    ::close(listener);
}
BENCHMARK(BM_ConnectToSilentServer)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Sends the media in real time through a relay that stops reading half a
// second in, each frame padded to about 100 KB so that a write gets stuck.
void BM_StalledLink(benchmark::State& state)
{
    Ingest& f = ingest();
    if (!f.ready) {
        state.SkipWithError("ffmpeg or nginx missing");
        return;
    }
    double longestSendMs = 0;
    for (auto _ : state) {
        testsupport::TcpRelay relay(f.server.port());
        Pushlink publisher;
        publisher.init();
        if (!publisher.connect("rtmp://127.0.0.1:" + std::to_string(relay.port()) + "/live", "stall")) {
            state.SkipWithError("connect failed");
            return;
        }
        publisher.setAVConfigInfo(f.media.avcHeader, f.media.spec.fps, f.media.spec.videoBitrateKbps,
                                  f.media.spec.width, f.media.spec.height);
        const auto start = Clock::now();
        bool paused = false;
        std::string padded;
        for (const testsupport::EncodedPacket& p : f.media.packets) {
            if (!p.video)
                continue;
            std::this_thread::sleep_until(start + std::chrono::milliseconds(p.dtsMs));
            if (!paused && p.dtsMs >= 500) {
                relay.pause();
                paused = true;
            }
            padded = p.data;
            // A filler NAL unit (type 12) of about 100 KB.
            const uint32_t size = 100001;
            const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
            padded.append(length, 4);
            padded.push_back(12);
            padded.append(size - 2, char(0xFF));
            padded.push_back(char(0x80));
            const auto before = Clock::now();
            publisher.sendVideoFrame(reinterpret_cast<unsigned char*>(padded.data()),
                                     static_cast<unsigned>(padded.size()), p.ptsMs, p.dtsMs, p.key, 0, 0);
            longestSendMs = std::max(longestSendMs, msSince(before));
        }
        const auto stopStart = Clock::now();
        publisher.disconnect();
        state.SetIterationTime(msSince(stopStart) / 1000.0);
    }
    state.counters["longest_send_ms"] = longestSendMs;
}
BENCHMARK(BM_StalledLink)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
