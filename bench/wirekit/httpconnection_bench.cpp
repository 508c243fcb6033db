// Round trips through the HTTP pool to a loopback server: what the pool,
// its workers and their kept-alive connections cost per request.

#include "httpconnection.h"
#include "httprequestdelegate.h"

#include "httptestserver.h"
#include "quietrun.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// The longest wait for one whole batch, not for a single request.
constexpr int kWaitMs = 30000;

void BM_PoolRoundTrips(benchmark::State& state)
{
    const int requestsPerBatch = static_cast<int>(state.range(0));
    const unsigned int workers = static_cast<unsigned int>(state.range(1));
    testsupport::HttpTestServer server;
    if (!server.listen()) {
        state.SkipWithError("no loopback server");
        return;
    }
    server.setHandler([](const testsupport::HttpExchange&) {
        testsupport::HttpAnswer answer;
        answer.body = QByteArray(512, 'x');
        return answer;
    });
    // Made once, outside the loop, so later batches can use connections that earlier ones left
    // open.
    HttpConnection connection(nullptr, workers);
    const QString url = server.url(QStringLiteral("/api/pc/v1/bench?x=1"));
    const QByteArray body(256, 'b');

    for (auto _ : state) {
        int done = 0;
        QEventLoop loop;
        for (int i = 0; i < requestsPerBatch; ++i) {
            auto* delegate = new HttpRequestDelegate;
            delegate->setUrl(url);
            delegate->setPostData(body);
            QObject::connect(delegate, &HttpRequestDelegate::done,
                             [&](HttpRequestDelegate*, bool, const QByteArray&) {
                                 // Failed requests count as finished too, because the ok flag is
                                 // ignored. With 200 requests the 200th answer ends the loop.
                                 if (++done == requestsPerBatch)
                                     loop.quit();
                             });
            connection.request(delegate);
        }
        // Without this bound a lost answer would block the benchmark for ever. The loop is the
        // timer's context object, so the shot is dropped once the loop is gone.
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (done != requestsPerBatch) {
            state.SkipWithError("requests did not finish");
            return;
        }
    }
    // Reports a rate per request: each iteration counts as requestsPerBatch items.
    state.SetItemsProcessed(state.iterations() * requestsPerBatch);
}
// 200 requests over 20 workers, then over a single one. Real time is used because this thread
// mostly waits in its event loop, which CPU time would not show.
BENCHMARK(BM_PoolRoundTrips)->Args({200, 20})->Args({200, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return wirekitbench::runQuietly(argc, argv);
}
