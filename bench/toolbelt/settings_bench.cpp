// The settings reads a start makes before its login window shows, through
// the same pubfunc calls: the remembered accounts (accountinfo.ini: the last
// account, the list, then one entry per account) and the broadcast settings
// (config.ini: eight keys). Each is timed on a file of ordinary size and on
// a 100 MB one (100 accounts and 100 MB of other lines; one value of
// 100 MB), made afresh before every iteration, as a user or an attacker
// would leave it in the data folder, and dated an hour back, as a file left
// by an earlier run is.
#include "pubfunc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kAccounts = 100;
constexpr size_t kHugeBytes = 100u * 1000u * 1000u;

std::string configureFolder()
{
    return std::string(std::getenv("XDG_DATA_HOME")) + "/kx/zolive/configure";
}

void removeSettings()
{
    std::filesystem::remove_all(configureFolder());
    std::filesystem::create_directories(configureFolder());
}

void dateAnHourBack(const std::string& path)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void writeAccountInfo(size_t paddingBytes)
{
    std::ofstream file(configureFolder() + "/accountinfo.ini", std::ios::binary);
    std::string list;
    for (int i = 0; i < kAccounts; ++i)
        list += (i ? "|" : "") + std::string("anchor") + std::to_string(i);
    file << "[AccountList]\r\nlast_account=anchor7\r\naccount_list=" << list << "\r\n[AccountInfo]\r\n";
    for (int i = 0; i < kAccounts; ++i)
        file << "user_anchor" << i << "=anchor" << i << "||0|0\r\n";
    const std::string line = "pad=" + std::string(1000, 'p') + "\r\n";
    file << "[Padding]\r\n";
    for (size_t written = 0; written < paddingBytes; written += line.size())
        file << line;
    file.close();
    dateAnHourBack(configureFolder() + "/accountinfo.ini");
}

void writeConfig(size_t valueBytes)
{
    std::ofstream file(configureFolder() + "/config.ini", std::ios::binary);
    file << "[Setting Options]\r\nvideoBitrate=1500\r\nvideoFps=25\r\nvideoRatio=1\r\n";
    file << "note=" << std::string(valueBytes, 'n') << "\r\n";
    file.close();
    dateAnHourBack(configureFolder() + "/config.ini");
}

// What the remembered accounts read at the start.
void readAccounts()
{
    benchmark::DoNotOptimize(pubfunc::getAccountInfoString(L"AccountList", L"last_account", L""));
    benchmark::DoNotOptimize(pubfunc::getAccountInfoString(L"AccountList", L"account_list", L""));
    for (int i = 0; i < kAccounts; ++i)
        benchmark::DoNotOptimize(
            pubfunc::getAccountInfoString(L"AccountInfo", L"user_anchor" + std::to_wstring(i), L""));
}

// What the broadcast settings read when the facade starts.
void readBroadcastSettings()
{
    const std::wstring section = L"Setting Options";
    benchmark::DoNotOptimize(pubfunc::getUIConfigureInt(section, L"videoBitrate", 1000));
    benchmark::DoNotOptimize(pubfunc::getUIConfigureInt(section, L"videoFps", 20));
    benchmark::DoNotOptimize(pubfunc::getUIConfigureInt(section, L"videoRatio", 0));
    benchmark::DoNotOptimize(pubfunc::getUIConfigureInt(section, L"NoiseThreshold", 0));
    for (const wchar_t* key : {L"cameraDevice", L"recordSaveFolder", L"SystemDeviceId", L"MicDeviceId"})
        benchmark::DoNotOptimize(pubfunc::getUIConfigureString(section, key, L""));
}

void BM_AccountReads(benchmark::State& state)
{
    const size_t padding = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        removeSettings();
        writeAccountInfo(padding);
        state.ResumeTiming();
        readAccounts();
    }
    state.SetItemsProcessed(state.iterations() * (kAccounts + 2));
}
BENCHMARK(BM_AccountReads)->Arg(0)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AccountReads)->Arg(kHugeBytes)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BroadcastSettingsReads(benchmark::State& state)
{
    const size_t value = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        removeSettings();
        writeConfig(value);
        state.ResumeTiming();
        readBroadcastSettings();
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_BroadcastSettingsReads)->Arg(20)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BroadcastSettingsReads)->Arg(kHugeBytes)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // A data folder of the benchmark's own, removed at the end.
    const char* tmp = std::getenv("TMPDIR");
    const std::string home =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/velvane-settings-bench-" + std::to_string(::getpid());
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
