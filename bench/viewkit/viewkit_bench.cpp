// Costs on the paths a window repaints and builds through: frame-image
// lookups and drawing, and building a control tree from a layout file.
#include "framedrawer.h"
#include "frameimage.h"
#include "uicontrol.h"
#include "xmluibuilder.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// A 3-state strip of 24 x 24 sub-frames with stretch separators at 7 and 16.
QPixmap stateStrip()
{
    // Three 24-pixel frames and the two one-pixel columns between them: 3 * 25 - 1 = 74 pixels
    // wide.
    QImage image(3 * 25 - 1, 24, QImage::Format_ARGB32);
    image.fill(qRgb(90, 90, 90));
    for (int frame = 0; frame < 3; ++frame) {
        // The frames start at x = 0, 25 and 50, each one pixel past the cut column before it.
        const int left = frame * 25;
        for (int i = 0; i < 24; ++i) {
            image.setPixel(left + 7, i, frameimage::separatorColor);
            image.setPixel(left + 16, i, frameimage::separatorColor);
            image.setPixel(left + i, 7, frameimage::separatorColor);
            image.setPixel(left + i, 16, frameimage::separatorColor);
        }
        // The cut marks land at x = 24 and x = 49 in row 0. The first frame has no column on its
        // left, where x would be -1.
        if (frame > 0)
            image.setPixel(left - 1, 0, frameimage::cutColor);
    }
    return QPixmap::fromImage(image);
}

void BM_SubFrameLookup(benchmark::State& state)
{
    const QPixmap pixmap = stateStrip();
    // This call comes before the loop so that the work of a first lookup stays out of the timing.
    frameimage::subFrames(pixmap);
    for (auto _ : state)
        benchmark::DoNotOptimize(frameimage::subFrames(pixmap));
}
BENCHMARK(BM_SubFrameLookup);

void BM_SubFrameParse(benchmark::State& state)
{
    // Converted once, outside the loop: only the parsing is timed, and it gets a plain image
    // instead of a pixmap.
    const QImage image = stateStrip().toImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(frameimage::parseSubFrames(image));
}
BENCHMARK(BM_SubFrameParse);

// One button-sized repaint: a cached strip drawn stretched.
void BM_DrawSubFrame(benchmark::State& state)
{
    const QPixmap pixmap = stateStrip();
    QImage target(int(state.range(0)), int(state.range(1)), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    const QRect rect = target.rect();
    for (auto _ : state)
        frameimage::drawSubFrame(&painter, pixmap, 1, rect);
}
// The same 24 x 24 sub-frame is stretched to three target sizes, so the figures show how the cost
// grows with the area painted.
BENCHMARK(BM_DrawSubFrame)->Args({120, 32})->Args({400, 300})->Args({1280, 720});

// The frame control's paint path: a drawer made from a path each time.
void BM_FrameDrawerFromPath(benchmark::State& state)
{
    // Has to outlive the loop, since its destructor removes the folder with the strip in it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strip.png"));
    stateStrip().save(path);
    QImage target(120, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state) {
        // Made inside the loop on purpose: the cost of getting from a path to a drawer belongs to
        // the figure.
        const FrameDrawer drawer(path, FrameDrawer::NinePieces);
        drawer.paint(&painter, target.rect(), QMargins(), 1);
    }
}
BENCHMARK(BM_FrameDrawerFromPath);

// A window-sized control file: 3 rows of 10 controls with attributes.
void BM_BuildLayoutFile(benchmark::State& state)
{
    QTemporaryDir dir;
    QByteArray xml = "<ui>";
    for (int row = 0; row < 3; ++row) {
        xml += "<UIControl layout=\"HBox\" margins=\"4,4,4,4\" spacing=\"6\" fixHeight=\"40\">";
        for (int i = 0; i < 10; ++i)
            xml += "<UIControl objectName=\"c" + QByteArray::number(row * 10 + i)
                 + "\" fixSize=\"30,30\" backgroundColor=\"10,20,30\" dragFlag=\"NotDrag\" toolTip=\"tip\"/>";
        xml += "</UIControl>";
    }
    xml += "</ui>";
    const QString path = dir.filePath(QStringLiteral("layout.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(xml);
    // Closing writes out what the file still buffers, so the builder reads the complete document.
    file.close();
    for (auto _ : state) {
        // A new root for each round, so controls never pile up from one build to the next. Its
        // destruction, with whatever it owns, is timed too.
        UIControl target;
        XmlUIBuilder::createFromFile(path, &target);
    }
}
BENCHMARK(BM_BuildLayoutFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin as it is constructed. The 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
