// A dozen lives in one run of the whole program, as a streamer's evening
// goes: velvaneapp from a copy of the build, under the sandbox of `make run`
// (a platform whose viewers chat every 100 ms, an RTMP server), on a private
// X display with a window manager, a tray host and a PulseAudio with a
// microphone (the whole-program tests' ProgramRig). Each live: the start-live
// settings, a region dragged, play, the chat window opened, a local
// recording for the live's length, then the recording and the live stopped at
// the tool bar and the chat window closed. Once the live's threads have ended
// and the program's memory holds still, VmRSS and RssAnon are read from
// /proc/<pid>/status.
//
// Two programs, each in a run of its own: velvaneapp as built ("shipped"),
// and the same program built without its allocator setting, under glibc's
// dynamic mmap threshold ("glibc-default"). The tables give the resting
// memory after the login and after each live, and what a live costs while it
// runs: CPU and minor page faults per second (a fixed threshold maps each big
// block afresh).
//   VELVANEAPP_BENCH_LIVES         lives per run (12)
//   VELVANEAPP_BENCH_LIVE_SECONDS  length of each live (10)
//   VELVANEAPP_BENCH_VIEWER_MS     how often the sandbox's viewers chat (100)
//   --benchmark_filter=Shipped     (or GlibcDefault) runs one program only
// Screenshots and the program's logs of a walk that did not finish go to
// PROGRAM_SCREENSHOT_DIR (build/bench-output/velvaneapp_lives_bench).

#include "figuretable.h"
#include "processfigures.h"
#include "programrig.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace programtest;
using velvaneappbench::ProcessCounters;
using velvaneappbench::ResidentMemory;

namespace {

namespace fs = std::filesystem;

// The live's own threads: the program is at rest once none is left.
// (The encoder's thread stays for the next live.)
const char* const kLiveThreads[] = {"velvane-capture", "velvane-send", "velvane-publish", "velvane-record"};
// At rest: this many readings in a row, this far apart, within this much
// of each other; the last reading is taken after the limit (Qt and the
// engines free some of a live's memory a little after it).
constexpr int kRestingReadings = 4;
constexpr auto kRestingInterval = 500ms;
constexpr double kRestingSpreadMiB = 0.5;
constexpr auto kRestingLimit = 30s;

int settingFromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

struct Settings {
    int lives = settingFromEnvironment("VELVANEAPP_BENCH_LIVES", 12);
    std::chrono::seconds liveLength{settingFromEnvironment("VELVANEAPP_BENCH_LIVE_SECONDS", 10)};
    int viewerIntervalMs = settingFromEnvironment("VELVANEAPP_BENCH_VIEWER_MS", 100);
};

struct LiveFigures {
    ResidentMemory atRest;
    double seconds = 0;
    double cpuSeconds = 0;
    double minorFaults = 0;
};

struct RunFigures {
    std::string failure;
    ResidentMemory afterLogin;
    std::vector<LiveFigures> lives;
};

// The program's memory once it is at rest (see kRestingReadings).
ResidentMemory restingMemory(pid_t pid)
{
    std::string liveThread;
    const auto liveThreadLeft = [&] {
        const std::vector<std::string> names = velvaneappbench::threadNames(pid);
        const auto left = std::find_first_of(names.begin(), names.end(), std::begin(kLiveThreads),
                                             std::end(kLiveThreads));
        liveThread = left == names.end() ? std::string() : *left;
        return !liveThread.empty();
    };
    if (!waitUntil([&] { return !liveThreadLeft(); }, kRestingLimit))
        std::fprintf(stderr, "the live's thread %s is still running\n", liveThread.c_str());
    const auto limit = std::chrono::steady_clock::now() + kRestingLimit;
    std::vector<double> readings;
    for (;;) {
        const ResidentMemory now = velvaneappbench::residentMemory(pid);
        if (!now.read)
            return now;
        readings.push_back(now.residentMiB);
        if (readings.size() >= size_t(kRestingReadings)) {
            const auto [low, high] = std::minmax_element(readings.end() - kRestingReadings, readings.end());
            if (*high - *low <= kRestingSpreadMiB || std::chrono::steady_clock::now() >= limit)
                return now;
        }
        std::this_thread::sleep_for(kRestingInterval);
    }
}

// A drag in small steps, as a hand moves.
void dragInSteps(X11Desk& desk, const QPoint& from, const QPoint& to)
{
    std::vector<QPoint> steps;
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i)
        steps.push_back(from + (to - from) * i / kSteps);
    desk.drag(from, steps);
}

// One live from the main window to its end; empty, or what did not happen.
std::string oneLive(ProgramRig& rig, const QRect& mainArea, int number, const Settings& settings, pid_t pid,
                    const QString& photos, LiveFigures& figures)
{
    X11Desk& desk = rig.desk();
    const size_t appFrom = applicationLog().size();
    const unsigned long settingsWindow = startLive(desk, mainArea);
    if (!settingsWindow)
        return "the start-live settings did not open";
    const QRect settingsArea = restingGeometry(desk, settingsWindow);
    desk.click(at(settingsArea, kTitleEdit));
    desk.type("Evening " + std::to_string(number));
    desk.click(at(settingsArea, kOkButton));
    if (!desk.waitForWindow(kPickerTitle, kLogWait))
        return "the region picker did not open";
    // The region: in the screen's middle, on the side away from the main
    // window, with room for the tool bar above it.
    const QRect region(QPoint(mainArea.center().x() < desk.screenSize().width() / 2 ? 560 : 120, 230),
                       QSize(400, 225));
    dragInSteps(desk, region.topLeft(), region.bottomRight());
    const unsigned long toolbar = desk.waitForWindowOfSize(kRegionToolbar, kLogWait);
    if (!toolbar)
        return "no tool bar after the region was picked";
    desk.restPointer();
    if (!pressPlay(desk, toolbar, photos) ||
        waitForText(applicationLog, "LiveLogic::on_sigStartLive bSucc = 1, liveState = 4", appFrom) ==
            std::string::npos)
        return "the live did not start";
    const auto startedAt = std::chrono::steady_clock::now();
    const ProcessCounters atStart = velvaneappbench::processCounters(pid);
    const QRect toolbarArea = restingGeometry(desk, toolbar);

    desk.click(toolbarButton(toolbarArea, Chat));
    desk.restPointer();
    const unsigned long chat = desk.waitForWindow(kChatTitle, kLogWait);
    if (!chat)
        return "the chat window did not open";
    size_t facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    desk.restPointer();
    if (waitForText(castkitLog, "本地录制已开始", facadeFrom) == std::string::npos)
        return "the local recording did not start";

    std::this_thread::sleep_until(startedAt + settings.liveLength);
    facadeFrom = castkitLog().size();
    desk.click(toolbarButton(toolbarArea, Record));
    if (!confirm(desk))
        return "no question before the recording stopped";
    desk.restPointer();
    if (waitForText(castkitLog, "本地录制已保存", facadeFrom) == std::string::npos)
        return "the local recording was not saved";
    const size_t beforeStop = applicationLog().size();
    desk.click(toolbarButton(toolbarArea, Play));
    if (!confirm(desk))
        return "no question before the live stopped";
    desk.restPointer();
    if (waitForText(applicationLog, "LiveLogic::on_sigRequestStopLive", beforeStop) == std::string::npos ||
        !waitUntil([&] { return !desk.isViewable(toolbar); }))
        return "the live did not stop";
    const ProcessCounters atEnd = velvaneappbench::processCounters(pid);
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    figures.cpuSeconds = atEnd.cpuSeconds - atStart.cpuSeconds;
    figures.minorFaults = atEnd.minorFaults - atStart.minorFaults;

    if (desk.isViewable(chat)) {
        const QRect chatArea = restingGeometry(desk, chat);
        desk.click(at(chatArea, closeBox(chatArea)));
        desk.restPointer();
        if (!waitUntil([&] { return !desk.isViewable(chat); }))
            return "the chat window stays open";
    }
    figures.atRest = restingMemory(pid);
    return figures.atRest.read ? std::string() : "the program is gone";
}

// The program's logs and the screen where a walk stopped.
void keepTheScene(ProgramRig& rig, const QString& photos)
{
    rig.desk().save(QRect(QPoint(0, 0), rig.desk().screenSize()), photos + "/where-it-stopped.png");
    testsupport::writeFile(photos.toStdString() + "/velvaneapp.log", applicationLog());
    testsupport::writeFile(photos.toStdString() + "/velvaneapp-castkit.log", castkitLog());
}

RunFigures walkTheLives(ProgramRig& rig, const Settings& settings, const QString& photos)
{
    RunFigures run;
    if (!rig.failure().empty()) {
        run.failure = rig.failure();
        return run;
    }
    X11Desk& desk = rig.desk();
    const LoginResult login = rig.startAndLogIn(settings.viewerIntervalMs, photos);
    if (!login.failure.empty()) {
        run.failure = login.failure;
        return run;
    }
    const QRect mainArea = restingGeometry(desk, login.mainWindow);
    const pid_t pid = rig.programProcess();
    // What the program says of its allocator, as it starts.
    const std::string log = applicationLog();
    const size_t said = log.find("velvaneapp: ");
    if (said != std::string::npos)
        std::fprintf(stderr, "  %s\n", log.substr(said, log.find('\n', said) - said).c_str());
    run.afterLogin = restingMemory(pid);
    for (int number = 1; number <= settings.lives && run.failure.empty(); ++number) {
        LiveFigures live;
        const std::string failure = oneLive(rig, mainArea, number, settings, pid, photos, live);
        if (!failure.empty()) {
            run.failure = "live " + std::to_string(number) + ": " + failure + "\n" + rig.diagnose();
            keepTheScene(rig, photos);
            break;
        }
        std::fprintf(stderr, "  live %2d: %.1f MiB resident at rest\n", number, live.atRest.residentMiB);
        run.lives.push_back(live);
    }
    if (!chooseFromTray(desk, 1) || !rig.program().wait(60s))
        std::fprintf(stderr, "the program did not quit through the tray\n");
    return run;
}

// A product folder whose program is `program` and whose libraries are the
// build's: what ProgramRig copies from (VELVANE_TEST_BIN_DIR) for the program
// without its allocator setting.
class ProductWithProgram {
public:
    explicit ProductWithProgram(const std::string& program)
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(VELVANEAPP_BENCH_PRODUCT_DIR, error)) {
            if (entry.path().filename() != "velvaneapp")
                fs::create_symlink(entry.path(), fs::path(m_dir.path()) / entry.path().filename(), error);
        }
        fs::create_symlink(program, fs::path(m_dir.path()) / "velvaneapp", error);
    }
    const std::string& folder() const { return m_dir.path(); }

private:
    testsupport::TempDir m_dir;
};

FigureTable& restingTable()
{
    static FigureTable table("velvaneapp at rest after each live: VmRSS (RssAnon), MiB");
    return table;
}

FigureTable& costTable()
{
    static FigureTable table("velvaneapp while live, each live a run");
    return table;
}

void record(const std::string& column, const RunFigures& run)
{
    FigureTable& resting = restingTable();
    const std::string anonymous = column + " anon";
    resting.add("after the login", column, run.afterLogin.residentMiB);
    resting.add("after the login", anonymous, run.afterLogin.anonymousMiB);
    for (size_t i = 0; i < run.lives.size(); ++i) {
        const std::string row = "after live " + std::to_string(i + 1);
        resting.add(row, column, run.lives[i].atRest.residentMiB);
        resting.add(row, anonymous, run.lives[i].atRest.anonymousMiB);
    }
    if (run.lives.size() >= 2) {
        resting.add("last minus first live", column,
                    run.lives.back().atRest.residentMiB - run.lives.front().atRest.residentMiB);
        resting.add("last minus first live", anonymous,
                    run.lives.back().atRest.anonymousMiB - run.lives.front().atRest.anonymousMiB);
    }
    for (const LiveFigures& live : run.lives) {
        costTable().add("CPU % of a core", column, 100.0 * live.cpuSeconds / live.seconds);
        costTable().add("minor page faults per second", column, live.minorFaults / live.seconds, 0);
    }
}

void BM_LivesOfTheProgram(benchmark::State& state, const std::string& column, const std::string& program)
{
    const Settings settings;
    for (auto _ : state) {
        const QString photos = outputDir(column.c_str());
        std::unique_ptr<ProductWithProgram> product;
        std::unique_ptr<testsupport::ScopedEnv> productDir;
        if (!program.empty()) {
            product = std::make_unique<ProductWithProgram>(program);
            productDir = std::make_unique<testsupport::ScopedEnv>("VELVANE_TEST_BIN_DIR", product->folder());
        }
        ProgramRig rig;
        productDir.reset();
        std::fprintf(stderr, "%s: %d lives of %lld s\n", column.c_str(), settings.lives,
                     static_cast<long long>(settings.liveLength.count()));
        const RunFigures run = walkTheLives(rig, settings, photos);
        record(column, run);
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            break;
        }
        state.counters["after_first_MiB"] = run.lives.front().atRest.residentMiB;
        state.counters["after_last_MiB"] = run.lives.back().atRest.residentMiB;
        state.counters["growth_MiB"] = run.lives.back().atRest.residentMiB - run.lives.front().atRest.residentMiB;
    }
}

BENCHMARK_CAPTURE(BM_LivesOfTheProgram, Shipped, std::string("shipped"), std::string())
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LivesOfTheProgram, GlibcDefault, std::string("glibc-default"),
                  std::string(VELVANEAPP_BENCH_GLIBC_PROGRAM))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("VELVANE_TEST_BIN_DIR", VELVANEAPP_BENCH_PRODUCT_DIR, 0);
    setenv("VELVANE_TEST_TESTS_DIR", VELVANEAPP_BENCH_TESTS_DIR, 0);
    setenv("VELVANE_TEST_SOURCE_DIR", VELVANEAPP_BENCH_SOURCE_DIR, 0);
    setenv("PROGRAM_SCREENSHOT_DIR", VELVANEAPP_BENCH_OUTPUT_DIR, 0);
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    restingTable().print(stdout);
    costTable().print(stdout);
    return 0;
}
