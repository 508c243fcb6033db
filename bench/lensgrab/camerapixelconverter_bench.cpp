// Conversion of a 1280x720 YUYV camera frame to BGRA at 1280x720 and
// 640x360: our converter writing behind the frame header as the engine
// does, against the same conversion by the ffmpeg command line (one thread,
// its default bicubic scaler). The ffmpeg figures include its decoding of
// raw input and its frame handling; the "copy" run shows that share.
#include "camerapixelconverter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSrcWidth = 1280;
constexpr int kSrcHeight = 720;
constexpr int kFrameHeaderBytes = 12;
constexpr int kFfmpegFrames = 300;

// A moving gradient with colour, so no conversion path can shortcut it.
std::string yuyvFrame()
{
    std::string frame(size_t(kSrcWidth) * kSrcHeight * 2, 0);
    for (int y = 0; y < kSrcHeight; ++y) {
        for (int x = 0; x < kSrcWidth; x += 2) {
            char* at = &frame[(size_t(y) * kSrcWidth + size_t(x)) * 2];
            at[0] = char(16 + (x + y) % 220);
            at[1] = char(16 + (x * 3) % 224);
            at[2] = char(16 + (x + y + 1) % 220);
            at[3] = char(16 + (y * 5) % 224);
        }
    }
    return frame;
}

void BM_ConvertYuyvToBgra(benchmark::State& state)
{
    const int dstWidth = int(state.range(0));
    const int dstHeight = int(state.range(1));
    const std::string sample = yuyvFrame();
    CameraPixelConverter converter;
    if (!converter.setupYuy2(kSrcWidth, kSrcHeight, dstWidth, dstHeight, dstWidth * 4,
                             CameraPixelConverter::kCodeBgra)) {
        state.SkipWithError("libswscale not available");
        return;
    }
    // The engine's frame record: pixels 12 bytes behind the start of the buffer.
    std::string frame(size_t(dstWidth) * dstHeight * 4 + kFrameHeaderBytes, 0);
    auto* pixels = reinterpret_cast<uint8_t*>(&frame[kFrameHeaderBytes]);
    const auto* src = reinterpret_cast<const uint8_t*>(sample.data());
    for (auto _ : state) {
        converter.convertYuy2(src, pixels);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertYuyvToBgra)->Args({1280, 720})->Args({640, 360})->Unit(benchmark::kMillisecond);

// Runs ffmpeg over kFfmpegFrames copies of the frame; manual time per frame.
void runFfmpeg(benchmark::State& state, const std::string& outputOptions)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/lensgrab-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string input = folder + "/frame.yuyv";
    {
        std::ofstream out(input, std::ios::binary);
        out << yuyvFrame();
    }
    const std::string command = "ffmpeg -nostdin -v error -threads 1 -filter_threads 1 -stream_loop " +
                                std::to_string(kFfmpegFrames - 1) + " -f rawvideo -pix_fmt yuyv422 -s " +
                                std::to_string(kSrcWidth) + "x" + std::to_string(kSrcHeight) + " -i " + input + " " +
                                outputOptions + " -f null -";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed or is missing");
            break;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / kFfmpegFrames);
    }
    std::remove(input.c_str());
    ::rmdir(folder.c_str());
}

void BM_FfmpegYuyvToBgra(benchmark::State& state)
{
    runFfmpeg(state, "-pix_fmt bgra -s " + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}
BENCHMARK(BM_FfmpegYuyvToBgra)
    ->Args({1280, 720})
    ->Args({640, 360})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The same run without any conversion: ffmpeg's own share of the figures above.
void BM_FfmpegCopyOnly(benchmark::State& state)
{
    runFfmpeg(state, "-pix_fmt yuyv422");
}
BENCHMARK(BM_FfmpegCopyOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
