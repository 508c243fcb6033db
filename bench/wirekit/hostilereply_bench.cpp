// A request whose reply sends header lines for ever (/0), or a chunked body
// whose one-byte chunks carry 4000-byte extensions for ever (/1), then the
// next request on the same worker (as the next login after such a reply):
// how long each takes to end, whether the next one is answered, and what
// the process spent meanwhile (CPU time, peak resident memory). The hostile
// server is the tests' (hostilehttp.py on loopback); the request's body
// bound is a platform reply's.

#include "httpconnection.h"
#include "httprequestdelegate.h"

#include "hostilehttpserver.h"
#include "quietrun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <sys/resource.h>

namespace {

constexpr int kRequestTimeoutMs = 6000;
// A platform reply's bound on its body.
constexpr qint64 kMaxReplyBodyBytes = 4 * 1024 * 1024;
constexpr int kWaitMs = 60000;

struct Ended {
    bool ok = false;
    qint64 ms = 0;
};

Ended send(HttpConnection& pool, const std::string& url)
{
    auto* delegate = new HttpRequestDelegate;
    delegate->setUrl(QString::fromStdString(url));
    delegate->setPostData("login=1");
    delegate->setMaxReplyBytes(kMaxReplyBodyBytes);
    Ended ended;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(delegate, &HttpRequestDelegate::done, [&](HttpRequestDelegate*, bool ok, const QByteArray&) {
        ended = {ok, clock.elapsed()};
        loop.quit();
    });
    pool.request(delegate);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
}

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_NextRequestAfterEndlessFraming(benchmark::State& state)
{
    const char* const hostilePath = state.range(0) == 0 ? "/endless-headers/login" : "/chunk-extensions/login";
    testsupport::HostileHttpServer server;
    if (!server.start()) {
        state.SkipWithError("no hostile server");
        return;
    }
    for (auto _ : state) {
        HttpConnection pool(nullptr, 1);
        pool.setRequestTimeoutMs(kRequestTimeoutMs);
        const double cpuBefore = cpuSeconds();
        const Ended endless = send(pool, server.url(hostilePath));
        const Ended next = send(pool, server.url("/ok/login"));
        state.counters["endless_ms"] = double(endless.ms);
        state.counters["next_ms"] = double(next.ms);
        state.counters["next_ok"] = next.ok ? 1 : 0;
        state.counters["cpu_s"] = cpuSeconds() - cpuBefore;
        state.counters["still_sending"] = server.streamingAnswers();
    }
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_NextRequestAfterEndlessFraming)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The fixture finds its script in the source tree.
    ::setenv("VELVANE_TEST_SOURCE_DIR", VELVANE_SOURCE_DIR, 0);
    return wirekitbench::runQuietly(argc, argv);
}
