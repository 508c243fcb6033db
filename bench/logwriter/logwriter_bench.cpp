// The cost of one log line (format, time stamp, one write, and now and then
// a look at the file's size and name, with its rotation) and of one INI
// read, the two calls every library makes on its ordinary paths.
#include "inifile.h"
#include "logfile.h"
#include "logger.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string scratchFile(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/velvane-bench-" + std::to_string(::getpid()) + "-" + name;
}

void BM_LogLine(benchmark::State& state)
{
    const std::string path = scratchFile("log");
    LogFile file;
    if (!file.open(path)) {
        state.SkipWithError("cannot open the log file");
        return;
    }
    const std::string text = ":info Scenemix::pushDesktopFrame width = 1920, height = 1080";
    for (auto _ : state)
        benchmark::DoNotOptimize(file.writeLine(text));
    // Every 20 MiB of lines the file was rotated, as a long run's is.
    for (const char* suffix : {"", ".bk", ".bk.bk"})
        ::unlink((path + suffix).c_str());
}
BENCHMARK(BM_LogLine);

void BM_FormatMessage(benchmark::State& state)
{
    for (auto _ : state) {
        // Formatting alone: no file is open in this module.
        logInfo("CastkitProxy::on_sigLiveState state = %d, reason = %s", 3, "reconnect");
    }
}
BENCHMARK(BM_FormatMessage);

// One key of a file of 40: left by an earlier run (argument 1, the usual
// case), or written a moment ago (0), which every read reads again until it
// has settled.
void BM_IniRead(benchmark::State& state)
{
    const std::string path = scratchFile("ini");
    kxplat::IniFile ini(path);
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < 40; ++i)
        values.emplace_back("key" + std::to_string(i), std::to_string(i * 37));
    ini.writeStrings("Setting Options", values);
    if (state.range(0) == 1) {
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.readInt("setting options", "key39", 0));
    ::unlink(path.c_str());
}
BENCHMARK(BM_IniRead)->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
