// The cost of one log line (format, time stamp, one write) and of one INI
// read, the two calls every library makes on its ordinary paths.
#include "inifile.h"
#include "logfile.h"
#include "logger.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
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
    ::unlink(path.c_str());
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

void BM_IniRead(benchmark::State& state)
{
    const std::string path = scratchFile("ini");
    kxplat::IniFile ini(path);
    for (int i = 0; i < 40; ++i)
        ini.writeString("Setting Options", "key" + std::to_string(i), std::to_string(i * 37));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.readInt("setting options", "key39", 0));
    ::unlink(path.c_str());
}
BENCHMARK(BM_IniRead);

} // namespace

BENCHMARK_MAIN();
