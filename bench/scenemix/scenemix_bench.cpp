// The cost of one composed frame: a desktop frame into the game layer, a
// picture, a text and a camera layer, then the watermark on the output
// thread, up to the moment the frame is handed to the encoder. Real time and
// the process's CPU time per frame (composing and output thread together),
// and the time of a plain copy of the canvas to compare with (copy_ms).
// It runs in a private data and temp folder, so that the user's own scene is
// neither loaded nor overwritten.
//
//   QT_QPA_PLATFORM=offscreen build/bench-bin/scenemix_bench

#include "cmcameralayer.h"
#include "previewcenterdata.h"
#include "previewlogic.h"
#include "scenedocument.h"
#include "scenemix.h"
#include "scenetestsupport.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <libyuv/planar_functions.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// Waits for each composed frame, as the encoder's call would take it.
struct FrameWaiter : sigslot::has_slots {
    std::mutex lock;
    std::condition_variable arrived;
    uint64_t frames = 0;

    void onFrame(unsigned char* bits, unsigned, KxVelvane::KXSize, unsigned long)
    {
        benchmark::DoNotOptimize(bits[0]);
        std::lock_guard<std::mutex> guard(lock);
        ++frames;
        arrived.notify_one();
    }
    void waitFor(uint64_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait(guard, [&] { return frames >= count; });
    }
};

std::vector<char> patternFrame(int width, int height)
{
    std::vector<char> frame(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<char>((i * 2654435761u) >> 24);
    return frame;
}

// Median time of a full-canvas copy, the reference the composition is measured against.
double canvasCopyMs(int width, int height)
{
    std::vector<uint8_t> source(static_cast<size_t>(width) * height * 4, 1);
    std::vector<uint8_t> target(source.size());
    std::vector<double> runs;
    for (int i = 0; i < 60; ++i) {
        const auto start = std::chrono::steady_clock::now();
        libyuv::ARGBCopy(source.data(), width * 4, target.data(), width * 4, width, height);
        benchmark::DoNotOptimize(target.data());
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void BM_ComposeScene(benchmark::State& state)
{
    const int canvasWidth = static_cast<int>(state.range(0));
    const int canvasHeight = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    QImage picture(400, 225, QImage::Format_ARGB32);
    picture.fill(qRgba(30, 160, 220, 200));
    const QString picturePath = QDir(dir.path()).filePath(QStringLiteral("picture.png"));
    picture.save(picturePath);

    Scenemix engine;
    FrameWaiter waiter;
    engine.sigComposedFrame.connect(&waiter, &FrameWaiter::onFrame);
    engine.init(30);
    engine.setOutputSize(canvasWidth, canvasHeight);
    SceneDocument* scene = engine.logic()->scene();
    scene->addImageLayer(picturePath, true, QPoint(20, 20), true, QSize(160, 90), 100, QString());
    if (!scenetest::waitForPictures(*scene->center()->pictures()))
        state.SkipWithError("the picture was not decoded");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(28);
    scene->addTextLayer(font, Qt::red, QStringLiteral("Velvane live"), QPoint(300, 30), true, QString());
    // 249 x 140 preview pixels are 640 x 359 canvas pixels at 1080p.
    scene->addCameraLayer(QPoint(480, 270), true, QSize(249, 140), 100, QStringLiteral("bench camera"),
                          QSize(640, 480), QStringLiteral("camera"), false, 0x00FF00, 0.05f, 0.8f);

    // Composition alone, or with the preview shown: bound to preview items,
    // the game and camera layers scale a picture for their item per frame.
    scenetest::TestContainer container;
    if (state.range(2) == 0)
        scene->stopPreview();
    else if (!scene->loadUI(&container))
        state.SkipWithError("the layers could not be bound to preview items");

    const std::vector<char> desktop = patternFrame(1920, 1080);
    const std::vector<char> camera = patternFrame(640, 480);
    uint64_t sent = 0;
    double composeMs = 0.0;  // inside pushDesktopFrame: the composing thread's share
    auto composeOne = [&] {
        engine.pushCameraFrame(camera.data(), static_cast<unsigned>(camera.size()), 640, 480, sent);
        const auto start = std::chrono::steady_clock::now();
        engine.pushDesktopFrame(desktop.data(), static_cast<unsigned>(desktop.size()), 1920, 1080, ++sent);
        composeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        waiter.waitFor(sent);
        // The GUI thread's share: hand the latest preview pictures to the items.
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 5; ++i)
        composeOne();
    composeMs = 0.0;
    for (auto _ : state)
        composeOne();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["compose_ms"] = composeMs / static_cast<double>(state.iterations());
    state.counters["copy_ms"] = canvasCopyMs(canvasWidth, canvasHeight);
    engine.uninit();
    QCoreApplication::processEvents();
    if (state.range(2) != 0) {
        int shown = 0;
        for (const auto& item : container.items)
            shown += item->imageCount + item->pictureCount;
        state.counters["preview_pictures"] = shown;
    }
}
BENCHMARK(BM_ComposeScene)
    ->ArgNames({"width", "height", "preview"})
    ->Args({1920, 1080, 0})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_CanvasCopy(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<uint8_t> source(static_cast<size_t>(width) * height * 4, 1);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        libyuv::ARGBCopy(source.data(), width * 4, target.data(), width * 4, width, height);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_CanvasCopy)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Point the data and temp folders at a folder of our own before anything
    // reads them; it is removed with everything in it at the end.
    testsupport::TempDir privateRoot;
    for (const char* sub : {"home", "data", "tmp"})
        std::filesystem::create_directories(privateRoot.file(sub));
    testsupport::ScopedEnv home("HOME", privateRoot.file("home"));
    testsupport::ScopedEnv data("XDG_DATA_HOME", privateRoot.file("data"));
    testsupport::ScopedEnv temp("TMPDIR", privateRoot.file("tmp"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
