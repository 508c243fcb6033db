// Gift pictures from a hostile picture host (loopback): four 8000 x 4000
// PNGs of about 125 KB each, fetched and then loaded from the cache, with
// the growth of the resident memory (now and at its peak) and the longest
// time the GUI thread spent in one turn of its event loop; and the time a
// good picture takes behind bad and hung addresses.
#include "datacenter.h"
#include "giftinfohelper.h"

#include "benchrun.h"
#include "hostilepictureserver.h"
#include "processmemory.h"
#include "tempdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

testsupport::HostilePictureServer* g_pictures = nullptr;

// Calls `start`, then runs the event loop until `done` holds or `limitMs`
// passed; the longest time the thread spent away from the loop, in ms (the
// call of `start` included).
double runUntil(const std::function<void()>& start, const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastNs = clock.nsecsElapsed();
    qint64 longestNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestNs = std::max(longestNs, now - lastNs);
        lastNs = now;
    });
    ticker.start(0);
    start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    return double(std::max(longestNs, clock.nsecsElapsed() - lastNs)) / 1e6;
}

void listGifts(DataCenter& dataCenter, const QList<QPair<int, std::string>>& gifts)
{
    dataCenter.clearGiftList();
    for (const auto& [id, path] : gifts) {
        GiftInfo gift;
        gift.id = quint32(id);
        gift.logo = QString::fromStdString(path.rfind("http", 0) == 0 ? path : g_pictures->url(path));
        dataCenter.appendGiftInfo(gift);
    }
}

void BM_FourHugePngs(benchmark::State& state)
{
    const bool fromCache = state.range(0) == 1;
    static int round = 0;
    for (auto _ : state) {
        // Each run its own addresses, so the first round fetches them.
        ++round;
        DataCenter dataCenter;
        QList<QPair<int, std::string>> gifts;
        for (int i = 1; i <= 4; ++i)
            gifts.append({i, "/bomb/huge-" + std::to_string(round) + "-" + std::to_string(i) + ".png"});
        listGifts(dataCenter, gifts);
        if (fromCache) {
            GiftInfoHelper warm(&dataCenter, nullptr, nullptr);
            runUntil([&] { warm.on_sigGiftListResp(); }, [&] { return warm.pendingTaskCount() == 0; }, 60000);
        }
        GiftInfoHelper helper(&dataCenter, nullptr, nullptr);
        const double rssBefore = testsupport::residentMiB();
        testsupport::restartPeakResident();
        QElapsedTimer clock;
        clock.start();
        const double longestGapMs =
            runUntil([&] { helper.on_sigGiftListResp(); }, [&] { return helper.pendingTaskCount() == 0; }, 60000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["rss_growth_MiB"] = testsupport::residentMiB() - rssBefore;
        state.counters["peak_rss_growth_MiB"] = testsupport::peakResidentMiB() - rssBefore;
        state.counters["longest_gui_gap_ms"] = longestGapMs;
        state.counters["held_bytes"] = double(helper.heldPictureBytes());
        state.counters["pending"] = helper.pendingTaskCount();
    }
}
BENCHMARK(BM_FourHugePngs)->ArgName("from_cache")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GoodPictureBehindBadOnes(benchmark::State& state)
{
    const bool allHung = state.range(0) == 1;
    static int round = 0;
    for (auto _ : state) {
        ++round;
        // Names of their own: no picture of another run is found in the cache.
        const std::string tag = "behind-" + std::to_string(round);
        DataCenter dataCenter;
        QList<QPair<int, std::string>> gifts;
        if (allHung) {
            for (int i = 1; i <= 5; ++i)
                gifts.append({i, "/hang/" + tag + "-" + std::to_string(i) + ".png"});
        } else {
            gifts = {{1, "/status/404/" + tag + ".png"},
                     {2, "/status/500/" + tag + ".png"},
                     {3, testsupport::HostilePictureServer::refusedUrl("/" + tag + ".png")},
                     {4, "/cut/" + tag + ".png"},
                     {5, "/hang/" + tag + ".png"}};
        }
        gifts.append({99, "/good/00c000/32x32/" + tag + ".png"});
        listGifts(dataCenter, gifts);
        GiftInfoHelper helper(&dataCenter, nullptr, nullptr);
        QElapsedTimer clock;
        clock.start();
        runUntil([&] { helper.on_sigGiftListResp(); }, [&] { return !helper.giftImage(99).isNull(); }, 200000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["good_picture_in"] = helper.giftImage(99).isNull() ? 0 : 1;
    }
}
BENCHMARK(BM_GoodPictureBehindBadOnes)->ArgName("every_slot_hung")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const hostshellbench::RunHome home;
    QCoreApplication app(argc, argv);
    testsupport::HostilePictureServer pictures;
    if (!pictures.start()) {
        fprintf(stderr, "%s\n", pictures.lastError().c_str());
        return 1;
    }
    g_pictures = &pictures;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
