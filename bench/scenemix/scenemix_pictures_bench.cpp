// What a stored scene of large pictures costs when a live starts and when
// the anchor then opens the preview: N picture layers of 4000 x 4000 PNGs
// (each some 60 KB on disk, as a photo of flat colour is), or one layer of
// a phone's photo (a 12000 x 9000 JPEG, 108 megapixels) or of an 8000 x 6000
// PNG (made by ffmpeg), with desktop frames coming from a capture thread all
// along, as the facade sends them.
//
// For the start (the engine's init and setOutputSize, on the GUI thread):
//   init_ms         how long init() held the GUI thread
//   first_frame_ms  from init() to the first composed frame
//   all_pictures_ms from init() until every picture layer holds its picture
//                   and a frame composed after that has come out
// For the preview (showPreview):
//   items_ms        until every picture item in the preview shows its picture
// For both, the GUI thread's longest gap between two turns of its event loop
// (gap_ms), and at the end the resident memory (rss_mb), its peak
// (peak_rss_mb) and how far the start and the preview took it above what
// the process held before init (start_peak_mb: the pictures' decodes). Each
// run is a process of its own, so that the memory figures are its own; in a
// private data and temp folder.
//
//   QT_QPA_PLATFORM=offscreen build/bench-bin/scenemix_pictures_bench             1 and 60 pictures, the photos
//   QT_QPA_PLATFORM=offscreen build/bench-bin/scenemix_pictures_bench 255         one run
//   QT_QPA_PLATFORM=offscreen build/bench-bin/scenemix_pictures_bench photo FILE  one layer of FILE

#include "cmpiclayer.h"
#include "piclayer.h"
#include "polluntil.h"
#include "processmemory.h"
#include "scenetestsupport.h"
#include "previewcenterdata.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "scenedocument.h"
#include "scenemix.h"
#include "tempdir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPictureSide = 4000;
constexpr int kDesktopWidth = 1280;
constexpr int kDesktopHeight = 720;
constexpr int kFrameIntervalMs = 40;
// A run that does not finish within this is reported as such.
constexpr int kRunLimitMs = 600000;

// A 4000 x 4000 picture of a few flat shapes: large in pixels, small on disk.
QImage flatPicture()
{
    QImage picture(kPictureSide, kPictureSide, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QPainter painter(&picture);
    painter.fillRect(0, 0, kPictureSide / 2, kPictureSide / 2, QColor(230, 180, 40));
    painter.setBrush(QColor(200, 40, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(kPictureSide / 2, kPictureSide / 2), kPictureSide / 4, kPictureSide / 4);
    return picture;
}

// A phone's photo and a large PNG as a camera writes them, made by ffmpeg.
QStringList writePhotos(const std::string& folder)
{
    QStringList photos;
    const std::pair<const char*, QSize> made[] = {{"phone.jpg", QSize(12000, 9000)}, {"large.png", QSize(8000, 6000)}};
    for (const auto& [name, size] : made) {
        const QString path = scenetest::writePhoto(folder, name, size);
        if (path.isEmpty())
            std::fprintf(stderr, "ffmpeg made no %s\n", name);
        else
            photos << path;
    }
    return photos;
}

// `count` copies of the picture in `folder` (the flat 4000 x 4000 PNG, or
// `photo` when given), and a scene file that shows them over the desktop
// layer.
bool writeScene(const QString& folder, int count, const QString& photo, qint64& pictureBytes)
{
    const QString first = photo.isEmpty() ? QDir(folder).filePath(QStringLiteral("picture0.png")) : photo;
    if (photo.isEmpty() && !flatPicture().save(first))
        return false;
    pictureBytes = QFileInfo(first).size();
    std::string layers = "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size>"
                         "<combine>1</combine><name>desktop</name></layer0>";
    for (int i = 0; i < count; ++i) {
        const QString path = i == 0 ? first : QDir(folder).filePath(QStringLiteral("picture%1.png").arg(i));
        if (i > 0 && !QFile::copy(first, path))
            return false;
        const std::string index = std::to_string(i + 1);
        const std::string at = std::to_string(10 + (i * 7) % 500) + "," + std::to_string(10 + (i * 5) % 300);
        layers += "<layer" + index + "><type>1</type><path>" + path.toStdString() +
                  "</path><alpha>100</alpha><caneditsize>1</caneditsize><pos>" + at +
                  "</pos><size>160,90</size><combine>1</combine><name>pic " + index + "</name></layer" + index + ">";
    }
    const std::string scene = "<config><layers><parentwidth1>746</parentwidth1><parentheight1>420</parentheight1>" +
                              layers + "<layersnum>" + std::to_string(count + 1) + "</layersnum></layers></config>";
    const std::string path = PreviewCenterData::sceneFilePath().toStdString();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << scene;
    return bool(out);
}

// The longest time between two turns of the GUI thread's event loop.
class GapWatch : public QObject {
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        m_clock.start();
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_last >= 0)
            m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    // The longest gap since the last call, in ms.
    double takeLongestMs()
    {
        tick();
        const double longest = static_cast<double>(m_longest) / 1e6;
        m_longest = 0;
        return longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};

// Composed frames as they leave the output thread, and when the first did.
struct FrameCount : sigslot::has_slots {
    std::atomic<uint64_t> frames{0};
    std::atomic<int64_t> firstNs{-1};
    QElapsedTimer* since = nullptr;
    void onFrame(unsigned char*, unsigned, KxVelvane::KXSize, unsigned long)
    {
        int64_t none = -1;
        if (since && since->isValid())
            firstNs.compare_exchange_strong(none, since->nsecsElapsed());
        ++frames;
    }
};

bool allPicturesComposed(SceneDocument& scene)
{
    for (CMLayer* layer : scene.layers()) {
        if (auto* picture = dynamic_cast<CMPicLayer*>(layer); picture && !picture->hasPicture())
            return false;
    }
    return true;
}

bool allItemsShown(PreviewLogic& logic)
{
    auto* container = dynamic_cast<PreviewContainer*>(logic.container());
    if (!container)
        return false;
    for (BasicLayer* layer : container->layers()) {
        if (auto* picture = qobject_cast<PicLayer*>(layer); picture && picture->shownPixmap().isNull())
            return false;
    }
    return true;
}

// Runs the event loop until `done` holds (looked at on every turn); false on time-out.
bool runUntil(const std::function<bool()>& done, int limitMs)
{
    return testsupport::pollUntil(done, limitMs, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

int runOnce(int count, const QString& photo)
{
    testsupport::TempDir pictures;
    qint64 pictureBytes = 0;
    if (!writeScene(QString::fromStdString(pictures.path()), count, photo, pictureBytes)) {
        std::fprintf(stderr, "the pictures or the scene file could not be written\n");
        return 1;
    }
    Scenemix engine;
    QElapsedTimer sinceInit;
    FrameCount composed;
    composed.since = &sinceInit;
    engine.sigComposedFrame.connect(&composed, &FrameCount::onFrame);
    // The desktop capture's send thread, running before the live starts.
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        const std::vector<char> frame(static_cast<size_t>(kDesktopWidth) * kDesktopHeight * 4, 0x40);
        unsigned long stamp = 0;
        while (!stop) {
            engine.pushDesktopFrame(frame.data(), static_cast<unsigned>(frame.size()), kDesktopWidth, kDesktopHeight,
                                    stamp += kFrameIntervalMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrameIntervalMs));
        }
    });

    GapWatch gaps;
    gaps.takeLongestMs();
    const double beforeMb = testsupport::residentMiB();
    testsupport::restartPeakResident();
    sinceInit.start();
    engine.init(25);
    engine.setOutputSize(kDesktopWidth, kDesktopHeight);
    const double initMs = static_cast<double>(sinceInit.nsecsElapsed()) / 1e6;
    uint64_t framesWhenReady = 0;
    const bool ready = runUntil(
        [&] {
            if (framesWhenReady == 0 && allPicturesComposed(*engine.logic()->scene()))
                framesWhenReady = composed.frames + 1;
            return framesWhenReady > 0 && composed.frames > framesWhenReady;
        },
        kRunLimitMs);
    const double allPicturesMs = static_cast<double>(sinceInit.nsecsElapsed()) / 1e6;
    const double firstFrameMs = static_cast<double>(composed.firstNs.load()) / 1e6;
    const double startGapMs = gaps.takeLongestMs();

    QGraphicsScene graphics;
    auto* host = new QGraphicsWidget;
    host->resize(800, 500);
    graphics.addItem(host);
    QElapsedTimer sinceShow;
    sinceShow.start();
    engine.showPreview(host);
    const bool shown = runUntil([&] { return allItemsShown(*engine.logic()); }, kRunLimitMs);
    const double itemsMs = static_cast<double>(sinceShow.nsecsElapsed()) / 1e6;
    const double previewGapMs = gaps.takeLongestMs();
    const double rssMb = testsupport::residentMiB();
    const double peakMb = testsupport::peakResidentMiB();
    const QSize photoSize = photo.isEmpty() ? QSize() : QImageReader(photo).size();

    const QString picture = photo.isEmpty() ? QStringLiteral("%1 x 4000x4000.png").arg(count)
                                            : QStringLiteral("%1 %2x%3").arg(QFileInfo(photo).fileName())
                                                  .arg(photoSize.width())
                                                  .arg(photoSize.height());
    std::printf("%-24s %9.0f %8.1f %14.1f %15.1f %10.1f %8.1f %12.1f %8.1f %11.1f %13.1f%s%s\n", qPrintable(picture),
                static_cast<double>(pictureBytes) / 1024.0, initMs, firstFrameMs, allPicturesMs, startGapMs, itemsMs,
                previewGapMs, rssMb, peakMb, peakMb - beforeMb, ready ? "" : "  (pictures never all composed)",
                shown ? "" : "  (items never all shown)");
    std::fflush(stdout);
    stop = true;
    capture.join();
    engine.uninit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        QCoreApplication app(argc, argv);
        testsupport::TempDir photoFolder;
        std::vector<QStringList> runs = {{QStringLiteral("1")}, {QStringLiteral("60")}};
        for (const QString& photo : writePhotos(photoFolder.path()))
            runs.push_back({QStringLiteral("photo"), photo});
        // Each in a process of its own.
        std::printf("%-24s %9s %8s %14s %15s %10s %8s %12s %8s %11s %13s\n", "pictures", "file_kb", "init_ms",
                    "first_frame_ms", "all_pictures_ms", "gap_ms", "items_ms", "preview_gap", "rss_mb",
                    "peak_rss_mb", "start_peak_mb");
        std::fflush(stdout);
        for (const QStringList& arguments : runs) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start(QString::fromLocal8Bit(argv[0]), arguments);
            run.waitForFinished(-1);
        }
        return 0;
    }
    // Point the data and temp folders at a folder of our own before anything
    // reads them; it is removed with everything in it at the end.
    testsupport::TempDir privateRoot;
    for (const char* sub : {"home", "data", "tmp", "runtime"})
        std::filesystem::create_directories(privateRoot.file(sub));
    std::filesystem::permissions(privateRoot.file("runtime"), std::filesystem::perms::owner_all);
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", privateRoot.file("runtime"));
    testsupport::ScopedEnv home("HOME", privateRoot.file("home"));
    testsupport::ScopedEnv data("XDG_DATA_HOME", privateRoot.file("data"));
    testsupport::ScopedEnv temp("TMPDIR", privateRoot.file("tmp"));
    QApplication app(argc, argv);
    if (std::string(argv[1]) == "photo")
        return argc > 2 ? runOnce(1, QString::fromLocal8Bit(argv[2])) : 1;
    return runOnce(std::max(1, std::atoi(argv[1])), QString());
}
