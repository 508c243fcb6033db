// The chat path on the GUI thread under hostile chat: frames go into the
// reply dispatcher in reads of 64 KiB, as the chat connection hands them
// over, and on through the chat window into its chat view, which writes them
// on its own timer. A 1 ms heartbeat timer measures the longest gap of the
// event loop from the first read until the view has written everything;
// the RSS growth is taken once the view is done.
//
// Each case runs once (the figures are of one whole scenario):
//   max_gap_ms     the longest the event loop was held, reads and writes included
//   max_read_ms    the longest one read took (frames cut, inflated, parsed, queued)
//   max_tick_ms    the longest one tick of the chat view's timer took (lines written)
//   rss_growth_MiB RSS once everything is written, less RSS before the first read
//   rss_peak_MiB   the peak RSS during the case, less RSS before it
//   lines          the lines the chat view shows at the end
//
// BM_FloodFromTheChatServer runs the whole session instead: the fake
// platform (Python, loopback) logs the anchor in and its chat server floods
// the room with short lines for CHAT_BENCH_FLOOD_SECONDS (20 by default),
// through the chat connection, the dispatcher and the chat window:
//   log_growth_MB   what the application log grew by during the flood
//   max_gap_ms      the longest the event loop was held (a 1 ms heartbeat)
//   max_click_ms    the longest a call posted to the GUI thread from another
//                   thread every 20 ms waited, as a click would
//   max_share_ms    the longest one share the chat connection handed on took
//                   (frames cut, parsed, dispatched, queued in the window)
//   max_tick_ms     the longest one tick of the chat view's timer took
//   gui_core_share  the GUI thread's CPU time over the flood's wall time
//   lines_per_s     chat lines the dispatcher took per second

#include "chatmessagewindow.h"
#include "chattextedit.h"

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "danmuframereader.h"
#include "danmuheader.h"
#include "gzip.h"
#include "tcpconnection.h"

#include "benchplatform.h"
#include "benchrun.h"
#include "fakeplatform.h"
#include "processmemory.h"

#include "logger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

using hostshellbench::LoopGapClock;
using hostshellbench::spinUntil;

constexpr qsizetype kReadBytes = 64 * 1024;
// A case that has not finished after this long is reported as it stands.
constexpr qint64 kCaseLimitMs = 15 * 60 * 1000;

// A chat line's frame as the chat server sends it; `words` is the content.
QByteArray chatFrame(quint32 uid, const QByteArray& nickname, const QByteArray& words, bool compress = false)
{
    QByteArray body = R"({"status":"ok","statusCode":"2000900","msg":"","data":{"msgType":3,"roomId":777,"uid":)"
                      + QByteArray::number(uid) + R"(,"nickname":")" + nickname + R"(","content":")" + words
                      + "\"}}\n";
    DanMuHeader header;
    if (compress) {
        QByteArray packed;
        GZip::compress(body, packed);
        body = packed;
        header.compressed = true;
    }
    return protocol::makeDanMuFrame(header, body);
}

// Text of ordinary words, `bytes` long.
QByteArray words(qsizetype bytes)
{
    const QByteArray word = "lorem ipsum dolor sit amet ";
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += word;
    text.truncate(bytes);
    return text;
}

// The longest run of a timer's handling: it takes the timer's events and
// runs them itself.
class TimerEventClock : public QObject {
public:
    qint64 longestMs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        QElapsedTimer clock;
        clock.start();
        watched->event(event);
        longestMs = std::max(longestMs, clock.elapsed());
        return true;
    }
};

// The session's dispatcher and a chat window, shown, as the live logic has them.
class ChatPath {
public:
    ChatPath()
        : dataCenter(std::make_unique<DataCenter>()),
          serverCommu(std::make_unique<ServerCommu>(dataCenter.get())),
          serverEvent(std::make_unique<ServerEvent>(dataCenter.get(), serverCommu.get())),
          window(ChatMessageWindow::create())
    {
        serverEvent->initDanMuHandlers();
        QObject::connect(serverEvent.get(), &ServerEvent::sigChatMessageNotice, window.get(),
                         &ChatMessageWindow::on_sigChatMessageNotice);
        window->show();
        QApplication::processEvents();
    }

    std::unique_ptr<DataCenter> dataCenter;
    std::unique_ptr<ServerCommu> serverCommu;
    std::unique_ptr<ServerEvent> serverEvent;
    std::unique_ptr<ChatMessageWindow> window;
};

// Feeds `count` copies of `frame` in reads, runs the event loop until the
// chat view has written everything, and reports the case's figures.
void runCase(benchmark::State& state, const QByteArray& frame, int count)
{
    for (auto _ : state) {
        ChatPath path;
        ChatTextEdit* view = path.window->chatTextEdit();
        TimerEventClock ticks;
        view->findChild<QTimer*>()->installEventFilter(&ticks);
        const double rssBefore = testsupport::residentMiB();
        testsupport::restartPeakResident();

        LoopGapClock gaps;

        qint64 maxReadMs = 0;
        int framesSent = 0;
        qsizetype offset = 0;
        QTimer reader;
        reader.setInterval(0);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            if (framesSent == count) {
                reader.stop();
                return;
            }
            const QByteArray read = frame.mid(offset, kReadBytes);
            offset += read.size();
            if (offset == frame.size()) {
                offset = 0;
                ++framesSent;
            }
            QElapsedTimer reading;
            reading.start();
            path.serverEvent->parseDanMuData(read);
            maxReadMs = std::max(maxReadMs, reading.elapsed());
        });

        QElapsedTimer elapsed;
        elapsed.start();
        gaps.start();
        reader.start();
        while (elapsed.elapsed() < kCaseLimitMs
               && (reader.isActive() || view->queuedMessageCount() > 0 || view->findChild<QTimer*>()->isActive()))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        gaps.stop();

        state.counters["max_gap_ms"] = double(gaps.longestMs());
        state.counters["max_read_ms"] = double(maxReadMs);
        state.counters["max_tick_ms"] = double(ticks.longestMs);
        state.counters["rss_growth_MiB"] = testsupport::residentMiB() - rssBefore;
        state.counters["rss_peak_MiB"] = testsupport::peakResidentMiB() - rssBefore;
        int lines = 0;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            lines += block.text().isEmpty() ? 0 : 1;
        state.counters["lines"] = lines;
        state.counters["seconds"] = double(elapsed.elapsed()) / 1000.0;
    }
}

void BM_OneMegabyteLine(benchmark::State& state)
{
    runCase(state, chatFrame(2002, "viewer", words(1000 * 1000)), 1);
}

// 30 MB of text in about a hundred kilobytes of gzip.
void BM_GzipBombedFrame(benchmark::State& state)
{
    runCase(state, chatFrame(2002, "viewer", words(30 * 1000 * 1000), true), 1);
}

void BM_BurstOf300MegabyteLines(benchmark::State& state)
{
    runCase(state, chatFrame(2002, "viewer", words(1000 * 1000)), 300);
}

void BM_BurstOf10000Lines(benchmark::State& state)
{
    runCase(state, chatFrame(2002, "viewer", "a short line of chat, as most are"), 10000);
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long long fileBytes(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

void BM_FloodFromTheChatServer(benchmark::State& state)
{
    const qint64 floodMs = qEnvironmentVariableIntValue("CHAT_BENCH_FLOOD_SECONDS") > 0
        ? qEnvironmentVariableIntValue("CHAT_BENCH_FLOOD_SECONDS") * 1000LL
        : 20000;
    for (auto _ : state) {
        hostshellbench::BenchPlatform platform;
        if (!platform.start(state))
            return;
        platform.useConfig();
        testsupport::FakePlatform& fake = platform.fake();
        ChatPath path;
        // Around ServerCommu's own receiver of each share of the link.
        QElapsedTimer share;
        qint64 maxShareUs = 0;
        TcpConnection* link = path.serverCommu->danmuConnection();
        QObject::connect(link, &TcpConnection::dataArrived, [&] { share.start(); });
        path.serverCommu->init(path.serverEvent.get());
        QObject::connect(link, &TcpConnection::dataArrived,
                         [&] { maxShareUs = std::max(maxShareUs, share.nsecsElapsed() / 1000); });
        quint64 lines = 0;
        QObject::connect(path.serverEvent.get(), &ServerEvent::sigChatMessageNotice, [&] { ++lines; });
        if (!hostshellbench::logInAnchor(*path.serverCommu, *path.dataCenter)) {
            state.SkipWithError("no login");
            return;
        }
        if (!spinUntil([&] { return path.dataCenter->isDanMuLogined(); }, 15000)) {
            state.SkipWithError("no chat login");
            return;
        }

        TimerEventClock viewTicks;
        path.window->chatTextEdit()->findChild<QTimer*>()->installEventFilter(&viewTicks);
        const std::string log = moduleLogPath(ModuleLog::Application);
        const long long logBefore = fileBytes(log);
        LoopGapClock gaps;
        // Input reaches the GUI thread from outside it: a thread of its own
        // posts a call every 20 ms, and the call measures how long it waited.
        std::atomic<qint64> maxClickMs{0};
        std::atomic<bool> clicking{true};
        QObject clickTarget;
        std::thread clicker([&] {
            while (clicking) {
                const auto posted = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(
                    &clickTarget,
                    [&maxClickMs, posted] {
                        const qint64 waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - posted)
                                                    .count();
                        maxClickMs = std::max(maxClickMs.load(), waitedMs);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const QJsonObject flood{{"cmd", "chat_flood"}, {"count", 100000000}, {"content_bytes", 24},
                                {"viewers", 500},       {"uid", 5000}};
        if (!fake.command(flood).value("ok").toBool()) {
            state.SkipWithError("no flood");
            return;
        }
        const quint64 linesBefore = lines;
        const double cpuBefore = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        gaps.start();
        QEventLoop flooding;
        QTimer::singleShot(floodMs, &flooding, &QEventLoop::quit);
        flooding.exec();
        const double cpu = threadCpuSeconds() - cpuBefore;
        const double seconds = double(wall.elapsed()) / 1000.0;
        gaps.stop();
        clicking = false;
        clicker.join();
        QApplication::processEvents();
        fake.chatDrop();

        state.counters["log_growth_MB"] = double(fileBytes(log) - logBefore) / 1e6;
        state.counters["max_gap_ms"] = double(gaps.longestMs());
        state.counters["max_click_ms"] = double(maxClickMs.load());
        state.counters["max_share_ms"] = double(maxShareUs) / 1000.0;
        state.counters["max_tick_ms"] = double(viewTicks.longestMs);
        state.counters["gui_core_share"] = cpu / seconds;
        state.counters["lines_per_s"] = double(lines - linesBefore) / seconds;
        path.serverCommu->disconnectDanmuServer();
    }
}

BENCHMARK(BM_OneMegabyteLine)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipBombedFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstOf300MegabyteLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstOf10000Lines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFromTheChatServer)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const hostshellbench::RunHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initModuleLog(ModuleLog::Application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
