// The scene's pictures: a stored picture is read from its file once for the
// scene check, the composition and the preview's item together, and not on
// the GUI thread, which reads headers only; every layer and item that shows
// a file shares one decoded picture, no larger than the scene keeps it; a
// picture whose decode would hold more than the engine allows is refused
// from its header, however many pixels the others have; a decode still
// running stops when the pictures go; a stored scene keeps its layers when
// one of its pictures costs too much or does not decode, that picture left
// out. Offscreen, with the real engine and preview.
#include "cmpiclayer.h"
#include "flatpng.h"
#include "decodecostwatch.h"
#include "guigapwatch.h"
#include "logtail.h"
#include "piclayer.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "previewcontainer.h"
#include "previewlogic.h"
#include "previewtestsupport.h"
#include "scenedocument.h"
#include "scenefiletestsupport.h"
#include "scenemix.h"
#include "scenemixtuning.h"
#include "scenepictures.h"
#include "scenetestsupport.h"

#include "qtwait.h"
#include "polluntil.h"
#include "tempdir.h"
#include "threadnames.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>
#include <zlib.h>

using namespace scenetest;

namespace {

constexpr int kWaitMs = 20000;

// Bytes read through read() and its kin, so far: by the whole process, or
// by the calling thread alone.
uint64_t bytesRead(const std::string& ioFile)
{
    std::ifstream io(ioFile);
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    ADD_FAILURE() << "no rchar in " << ioFile;
    return 0;
}
uint64_t bytesReadByTheProcess()
{
    return bytesRead("/proc/self/io");
}
uint64_t bytesReadByThisThread()
{
    return bytesRead("/proc/self/task/" + std::to_string(::gettid()) + "/io");
}

// A PNG of noise, which does not compress: its file is as large as its pixels.
QString noisePicture(const testsupport::TempDir& dir, const char* name, QSize size, uint32_t seed)
{
    QImage picture(size, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    const QString path = QString::fromStdString(dir.file(name));
    return picture.save(path, "PNG", 0) ? path : QString();
}

std::string sceneWithPicture(const QString& path)
{
    return "<config><layers>"
           "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size><combine>1</combine></layer0>"
           "<layer1><type>1</type><path>" +
           path.toStdString() +
           "</path><alpha>100</alpha><caneditsize>1</caneditsize><pos>10,10</pos><size>160,90</size>"
           "<combine>1</combine></layer1><layersnum>2</layersnum></layers></config>";
}

CMPicLayer* composedPicture(Scenemix& engine)
{
    for (CMLayer* layer : engine.logic()->scene()->layers()) {
        if (auto* picture = dynamic_cast<CMPicLayer*>(layer))
            return picture;
    }
    return nullptr;
}

PicLayer* pictureItem(Scenemix& engine)
{
    PreviewContainer* container = containerOf(engine);
    if (!container)
        return nullptr;
    for (BasicLayer* layer : container->layers()) {
        if (auto* picture = qobject_cast<PicLayer*>(layer))
            return picture;
    }
    return nullptr;
}

// The engine started on the stored scene, its preview shown, until the
// composition and the preview's item both show the picture.
bool startAndShow(Scenemix& engine, PreviewHostWindow& host)
{
    engine.init(25);
    engine.setOutputSize(1280, 720);
    engine.showPreview(host.host());
    return testsupport::waitFor(
        [&] {
            CMPicLayer* composed = composedPicture(engine);
            PicLayer* item = pictureItem(engine);
            return composed && composed->hasPicture() && item && !item->shownPixmap().isNull();
        },
        kWaitMs);
}

TEST(StoredPicture, IsReadOnceAndNotOnTheGuiThread)
{
    testsupport::TempDir dir;
    PreviewHostWindow host;
    {
        // What is read once per process (translations, fonts) is read here.
        const QString small = noisePicture(dir, "small.png", QSize(64, 64), 1);
        writeSceneFile(sceneWithPicture(small).c_str());
        Scenemix engine;
        ASSERT_TRUE(startAndShow(engine, host));
        engine.uninit();
    }
    const QString large = noisePicture(dir, "large.png", QSize(1600, 1000), 2);
    ASSERT_FALSE(large.isEmpty());
    const uint64_t fileBytes = static_cast<uint64_t>(QFileInfo(large).size());
    ASSERT_GT(fileBytes, 4u * 1000 * 1000);
    writeSceneFile(sceneWithPicture(large).c_str());

    const uint64_t processBefore = bytesReadByTheProcess();
    const uint64_t guiBefore = bytesReadByThisThread();
    Scenemix engine;
    ASSERT_TRUE(startAndShow(engine, host));
    const uint64_t processRead = bytesReadByTheProcess() - processBefore;
    const uint64_t guiRead = bytesReadByThisThread() - guiBefore;
    // The scene check, the composition and the item: one read of the file,
    // the GUI thread's share no more than headers.
    EXPECT_LT(processRead, fileBytes * 3 / 2) << "the process read " << processRead << " bytes of a " << fileBytes
                                              << "-byte picture";
    EXPECT_LT(guiRead, fileBytes / 4) << "the GUI thread read " << guiRead << " bytes of a " << fileBytes
                                      << "-byte picture";
    // Kept at 1280 x 720 at most, its aspect kept.
    EXPECT_EQ(composedPicture(engine)->pictureSize(), QSize(1152, 720));
    EXPECT_EQ(pictureItem(engine)->pictureSize(), QSize(1152, 720));
    engine.uninit();
}

// Every layer and item that shows a file holds the one picture, decoded
// once; the threads that decode end once they are idle.
TEST(ScenePictures, OnePictureForEveryLayerAndItemThatShowsIt)
{
    testsupport::TempDir dir;
    const QString path = noisePicture(dir, "p.png", QSize(300, 200), 3);
    writeSceneFile(sceneWithPicture(path).c_str());
    Scenemix engine;
    ScenePictures& pictures = *engine.logic()->centerData()->pictures();
    QSignalSpy decoded(&pictures, &ScenePictures::decoded);
    PreviewHostWindow host;
    ASSERT_TRUE(startAndShow(engine, host));
    std::shared_ptr<const ScenePicture> shown = pictures.picture(path);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fileSize(), QSize(300, 200));
    CMPicLayer* second = engine.logic()->scene()->addImageLayer(path, true, QPoint(200, 10), true, QSize(90, 60), 100,
                                                                QString());
    ASSERT_TRUE(waitForPictures(pictures));
    EXPECT_TRUE(second->hasPicture());
    EXPECT_EQ(decoded.count(), 1);
    EXPECT_EQ(pictures.picture(path), shown);
    EXPECT_TRUE(testsupport::waitFor([] { return testsupport::threadsNamed("velvane-picture") == 0; }, kWaitMs));

    // Kept while something holds it; once nothing does, the next to ask
    // decodes it anew.
    engine.uninit();
    EXPECT_EQ(pictures.picture(path), shown);
    std::weak_ptr<const ScenePicture> gone = shown;
    shown.reset();
    EXPECT_TRUE(gone.expired());
    ASSERT_NE(pictures.picture(path), nullptr);
    ASSERT_TRUE(waitForPictures(pictures));
    EXPECT_EQ(decoded.count(), 2);
}

void appendBigEndian(QByteArray& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

void appendBigEndian16(QByteArray& bytes, uint32_t value)
{
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
    bytes.append(static_cast<char>(value & 0xFF));
}

void appendChunk(QByteArray& png, const QByteArray& typeAndData)
{
    appendBigEndian(png, static_cast<uint32_t>(typeAndData.size() - 4));
    png += typeAndData;
    appendBigEndian(png, static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                                                       static_cast<uInt>(typeAndData.size()))));
}

struct PngHeader {
    uint32_t width;
    uint32_t height;
    char depth = 8;
    char colourType = 2;  // RGB
    char interlace = 0;
};

QByteArray pngStart(const PngHeader& header)
{
    QByteArray ihdr("IHDR");
    appendBigEndian(ihdr, header.width);
    appendBigEndian(ihdr, header.height);
    ihdr.append(header.depth).append(header.colourType).append('\0').append('\0').append(header.interlace);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, ihdr);
    return png;
}

// A PNG whose header says what `header` says and whose pixels are the start
// of a compressed stream and no more.
QByteArray pngHeaderOnly(const PngHeader& header)
{
    QByteArray png = pngStart(header);
    if (header.colourType == 3)
        appendChunk(png, QByteArray("PLTE") + QByteArray(3, '\x7f'));
    appendChunk(png, QByteArray("IDAT\x78\x9c", 6));
    appendChunk(png, QByteArray("IEND"));
    return png;
}

// A JPEG's headers up to its first scan, without tables or pixels: the
// frame of `marker` (0xC0 baseline, 0xC2 progressive) with three components
// of 4:2:0, and a first scan of `scanComponents` of them.
QByteArray jpegHeaderOnly(uint16_t width, uint16_t height, uint8_t marker, int scanComponents = 3)
{
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg.append('\xFF').append(static_cast<char>(marker));
    appendBigEndian16(jpeg, 8 + 3 * 3);
    jpeg.append('\x08');
    appendBigEndian16(jpeg, height);
    appendBigEndian16(jpeg, width);
    jpeg.append('\x03');
    jpeg.append("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9);
    jpeg.append("\xFF\xDA", 2);
    appendBigEndian16(jpeg, static_cast<uint32_t>(6 + 2 * scanComponents));
    jpeg.append(static_cast<char>(scanComponents));
    for (int i = 0; i < scanComponents; ++i)
        jpeg.append(static_cast<char>(i + 1)).append('\0');
    jpeg.append("\x00\x3F\x00", 3);
    return jpeg + QByteArray(16, '\0') + QByteArray("\xFF\xD9", 2);
}

// Pictures are bounded by what their decode at the scene's size holds, read
// from their headers and from the form Qt decodes them into: a JPEG and a
// PNG of 8-bit colour decode scaled, a picture decoded whole (16-bit colour
// at 8 bytes a pixel, its scaling copy at 8 more with alpha; grey and
// palette at 1 and twice that beside their 32-bit copy; an interlaced PNG
// in its 32-bit form) or one that keeps its whole coefficients is refused
// once that is too much; any picture of more than 16384 x 16384 pixels is
// refused for the time its decode takes. Each refusal has its log line. One
// within the bounds whose pixels do not decode leaves its layer empty, told
// as well.
TEST(ScenePictures, APictureWhoseDecodeCostsTooMuchIsRefusedFromItsHeader)
{
    testsupport::TempDir dir;
    const LogTail log;
    using Verdict = PictureHeader::Verdict;
    const struct {
        const char* name;
        QByteArray bytes;
        Verdict verdict;
    } cases[] = {
        {"rgb-16384.png", pngHeaderOnly({16384, 16384}), Verdict::Taken},
        {"rgb-16400.png", pngHeaderOnly({16400, 16400}), Verdict::TooLarge},
        {"rgba-8000.png", pngHeaderOnly({8000, 6000, 8, 6}), Verdict::Taken},
        {"deep-6000.png", pngHeaderOnly({6000, 4000, 16, 2}), Verdict::Taken},
        {"deep-8000.png", pngHeaderOnly({8000, 6000, 16, 2}), Verdict::TooLarge},
        {"deep-alpha-4000.png", pngHeaderOnly({4000, 3000, 16, 6}), Verdict::Taken},
        {"deep-alpha-6000.png", pngHeaderOnly({6000, 4000, 16, 6}), Verdict::TooLarge},
        {"palette-6000.png", pngHeaderOnly({6000, 6000, 8, 3}), Verdict::Taken},
        {"palette-7000.png", pngHeaderOnly({7000, 7000, 8, 3}), Verdict::TooLarge},
        {"grey-8000.png", pngHeaderOnly({8000, 6000, 8, 0}), Verdict::TooLarge},
        {"interlaced-8000.png", pngHeaderOnly({8000, 6000, 8, 2, 1}), Verdict::Taken},
        {"interlaced-alpha-8000.png", pngHeaderOnly({8000, 6000, 8, 6, 1}), Verdict::TooLarge},
        {"baseline-12000.jpg", jpegHeaderOnly(12000, 9000, 0xC0), Verdict::Taken},
        {"baseline-16384.jpg", jpegHeaderOnly(16384, 16384, 0xC0), Verdict::Taken},
        {"baseline-65500.jpg", jpegHeaderOnly(65500, 65500, 0xC0), Verdict::TooLarge},
        {"progressive-8000.jpg", jpegHeaderOnly(8000, 6000, 0xC2), Verdict::Taken},
        {"progressive-12000.jpg", jpegHeaderOnly(12000, 9000, 0xC2), Verdict::TooLarge},
        {"scans-12000.jpg", jpegHeaderOnly(12000, 9000, 0xC0, 1), Verdict::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        testsupport::writeFile(path, c.bytes.toStdString());
        const PictureHeader header = readPictureHeader(QString::fromStdString(path));
        EXPECT_EQ(header.verdict, c.verdict);
        EXPECT_FALSE(header.size.isEmpty());
        const std::string refused = "readPictureFile picture refused, " + std::to_string(header.size.width()) +
                                    " x " + std::to_string(header.size.height()) + " ";
        const bool logged = log.count(refused) > 0 && log.count("path=" + path) == 1;
        EXPECT_EQ(logged, c.verdict == Verdict::TooLarge) << log.text();
    }

    ScenePictures pictures;
    EXPECT_EQ(pictures.picture(QString::fromStdString(dir.file("deep-8000.png"))), nullptr);
    const QString empty = QString::fromStdString(dir.file("rgba-8000.png"));
    CMPicLayer layer(pictures);
    layer.setPath(empty);
    ASSERT_TRUE(waitForPictures(pictures));
    EXPECT_FALSE(layer.hasPicture());
    EXPECT_EQ(log.count("ScenePictures::decode picture not loaded path=" + empty.toStdString()), 1);
}

// A JPEG is read to its end marker before it is decoded: one whole, in one
// scan or several (progressive), also with bytes after the marker (a
// phone's trailer, a motion photo's video, holding marker-like bytes), is
// read; one cut short anywhere, even by the marker's last byte, is refused
// with a log line, as libjpeg would decode it with its missing part grey.
TEST(ScenePictures, AJpegCutShortIsRefusedBeforeItIsDecoded)
{
    testsupport::TempDir dir;
    const LogTail log;
    QImage photo(800, 600, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    const auto encoded = [&](bool progressive) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        writer.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(writer.write(photo));
        return bytes;
    };
    const QByteArray baseline = encoded(false);
    const QByteArray progressive = encoded(true);
    const QByteArray trailer = QByteArray("\xFF\xD8\xFF\xE1\x00\x10video\xFF\x00\xFF\xC4", 16) + QByteArray(4096, '\xFF');
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"baseline.jpg", baseline, true},
        {"progressive.jpg", progressive, true},
        {"trailer.jpg", progressive + trailer, true},
        {"baseline-cut.jpg", baseline.left(baseline.size() * 3 / 4), false},
        {"progressive-cut.jpg", progressive.left(progressive.size() * 3 / 4), false},
        {"no-end.jpg", baseline.left(baseline.size() - 1), false},
        {"headers-only.jpg", baseline.left(600), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        testsupport::writeFile(path, c.bytes.toStdString());
        const QImage read = readPictureFile(QString::fromStdString(path));
        EXPECT_EQ(read.isNull(), !c.whole);
        if (c.whole) {
            EXPECT_EQ(read.size(), QSize(800, 600));
        }
        EXPECT_EQ(log.count("the JPEG ends before its end marker (cut short) path=" + path), c.whole ? 0 : 1);
    }
}

// The colour of the composed frame at a point of a layer's canvas rectangle,
// given as fractions of it.
QRgb colourAt(const QImage& frame, const QRectF& rect, double x, double y)
{
    return frame.pixel(int(rect.x() + rect.width() * x), int(rect.y() + rect.height() * y));
}

// A phone's photo of 108 megapixels (JPEG) and a 48-megapixel PNG are
// taken and kept at the scene's size, in the composition and in the preview.
TEST(ScenePictures, PhonePhotosBecomePictureLayersDrawnAtDisplaySize)
{
    testsupport::TempDir dir;
    const struct {
        const char* name;
        QSize size;
    } photos[] = {{"phone.jpg", QSize(12000, 9000)}, {"large.png", QSize(8000, 6000)}};
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const QString path = writePhoto(dir.path(), photo.name, photo.size);
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg made no picture";
        writeSceneFile(sceneWithPicture(path).c_str());
        Scenemix engine;
        FrameCollector collector(engine);
        PreviewHostWindow host;
        ASSERT_TRUE(startAndShow(engine, host));
        CMPicLayer* composed = composedPicture(engine);
        EXPECT_EQ(composed->pictureSize(), QSize(960, 720));
        EXPECT_EQ(pictureItem(engine)->pictureSize(), QSize(960, 720));

        const std::vector<char> desktop = solidFrame(1280, 720, 0xFF000000);
        std::thread sender([&] { engine.pushDesktopFrame(desktop.data(), unsigned(desktop.size()), 1280, 720, 1); });
        sender.join();
        ASSERT_TRUE(collector.waitForFrames(1, kWaitMs));
        const QImage frame = collector.frames().front().image;
        const QRectF rect = composed->canvasRect();
        EXPECT_LE(colorDistance(colourAt(frame, rect, 0.25, 0.5), qRgb(255, 0, 0)), 24);
        EXPECT_LE(colorDistance(colourAt(frame, rect, 0.75, 0.5), qRgb(0, 0, 255)), 24);
        engine.uninit();
    }
}

// The stored scene's picture layers that the composition holds, by path
// (those deleted but not yet purged left out), and the preview's.
QStringList composedPictures(Scenemix& engine)
{
    QStringList paths;
    for (CMLayer* layer : engine.logic()->scene()->layers()) {
        if (auto* picture = dynamic_cast<CMPicLayer*>(layer); picture && !picture->isDeleted())
            paths << picture->path();
    }
    return paths;
}
QStringList previewPictures(Scenemix& engine)
{
    QStringList paths;
    if (PreviewContainer* container = containerOf(engine)) {
        for (BasicLayer* layer : container->layers()) {
            if (auto* picture = qobject_cast<PicLayer*>(layer))
                paths << picture->path();
        }
    }
    return paths;
}

// A scene of the desktop, a small picture it takes and `costly` over them.
std::string sceneWithPictures(const QString& small, const QString& costly)
{
    std::string layers =
        "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size><combine>1</combine></layer0>";
    int index = 1;
    for (const QString& path : {small, costly}) {
        const std::string n = std::to_string(index++);
        layers += "<layer" + n + "><type>1</type><path>" + path.toStdString() +
                  "</path><alpha>100</alpha><caneditsize>1</caneditsize><pos>10,10</pos><size>160,90</size>"
                  "<combine>1</combine></layer" + n + ">";
    }
    return "<config><layers>" + layers + "<layersnum>3</layersnum></layers></config>";
}

// A stored scene that holds a picture whose decode costs much, as the
// picture window's test has them: the scene is kept (nothing set aside),
// the JPEG cut short (once its decode finds it so), the 16-bit RGBA PNG of
// 24 megapixels and the PNG of 40000 x 40000 are left out of it with a log
// line saying why; the interlaced PNG is taken at the scene's size. The GUI
// thread keeps turning while the scene loads and its pictures decode, and
// the process holds no more than one decode's bound above what it held.
TEST(StoredPicture, ACostlyPictureIsLeftOutOrTakenWithinTheBoundAndTheSceneKept)
{
    testsupport::TempDir dir;
    const QString small = noisePicture(dir, "small.png", QSize(64, 64), 4);
    const QString whole = writePhoto(dir.path(), "whole.jpg", QSize(1920, 1080));
    ASSERT_FALSE(whole.isEmpty()) << "ffmpeg made no picture";
    const std::string wholeBytes = testsupport::readFile(whole.toStdString());
    testsupport::writeFile(dir.file("cut.jpg"), wholeBytes.substr(0, wholeBytes.size() / 2));
    const auto flat = [&](const char* name, const scenetest::PngLayout& layout) {
        return scenetest::writeFlatPng(dir.file(name), layout) ? QString::fromStdString(dir.file(name)) : QString();
    };
    const struct {
        const char* name;
        QString path;
        const char* why;  // the log line's start; null: taken
    } cases[] = {
        {"a JPEG cut short", QString::fromStdString(dir.file("cut.jpg")),
         "PreviewSetting::onPictureDecoded picture left out, it does not decode"},
        {"24 megapixels of 16-bit RGBA", flat("rgba64.png", {6000, 4000, 16, 6}),
         "readPictureFile picture refused, 6000 x 4000 would hold"},
        {"an interlaced PNG", flat("interlaced.png", {6000, 4000, 8, 6, true}), nullptr},
        {"40000 x 40000 of RGB", flat("huge.png", {40000, 40000}),
         "readPictureFile picture refused, 40000 x 40000 is more than"},
    };
    const std::string sceneFile = PreviewCenterData::sceneFilePath().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        writeSceneFile(sceneWithPictures(small, c.path).c_str());
        const LogTail log;
        const DecodeCostWatch cost;
        PreviewHostWindow host;
        Scenemix engine;
        GuiGapWatch gaps;
        engine.init(25);
        engine.setOutputSize(1280, 720);
        engine.showPreview(host.host());
        ASSERT_TRUE(waitForPictures(*engine.logic()->centerData()->pictures(), kWaitMs));
        cost.expectWithinBounds(c.name, gaps);
        const QStringList expected = c.why ? QStringList{small} : QStringList{small, c.path};
        EXPECT_EQ(composedPictures(engine), expected);
        EXPECT_EQ(previewPictures(engine), expected);
        EXPECT_EQ(engine.logic()->scene()->layerRows().size(), expected.size() + 1);
        if (c.why) {
            EXPECT_EQ(log.count(c.why), 1) << log.text();
        }
        for (CMLayer* layer : engine.logic()->scene()->layers()) {
            auto* picture = dynamic_cast<CMPicLayer*>(layer);
            if (!c.why && picture && picture->path() == c.path) {
                EXPECT_EQ(picture->pictureSize(), QSize(1080, 720));  // at the scene's size
            }
        }
        engine.uninit();
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(sceneFile + ".broken")));
        // Written back with the picture left out, the rest as it was.
        const std::string saved = testsupport::readFile(sceneFile);
        EXPECT_NE(saved.find("<layersnum>" + std::to_string(expected.size() + 1) + "</layersnum>"), std::string::npos)
            << saved;
        EXPECT_NE(saved.find(small.toStdString()), std::string::npos);
        EXPECT_EQ(saved.find(c.path.toStdString()) != std::string::npos, c.why == nullptr);
    }
}

// A stored picture that does not decode is left out also when its decode
// ends before the preview shows: no item is made for it.
TEST(StoredPicture, APictureThatDoesNotDecodeIsLeftOutBeforeThePreviewShows)
{
    testsupport::TempDir dir;
    const QString small = noisePicture(dir, "small.png", QSize(64, 64), 5);
    const QString whole = noisePicture(dir, "whole.png", QSize(400, 300), 6);
    const std::string bytes = testsupport::readFile(whole.toStdString());
    const QString cut = QString::fromStdString(dir.file("cut.png"));
    testsupport::writeFile(cut.toStdString(), bytes.substr(0, bytes.size() / 2));
    writeSceneFile(sceneWithPictures(small, cut).c_str());
    Scenemix engine;
    engine.init(25);
    engine.setOutputSize(1280, 720);
    ASSERT_TRUE(waitForPictures(*engine.logic()->centerData()->pictures(), kWaitMs));
    EXPECT_EQ(composedPictures(engine), QStringList{small});
    PreviewHostWindow host;
    engine.showPreview(host.host());
    EXPECT_EQ(previewPictures(engine), QStringList{small});
    engine.uninit();
}

// The scene's pictures go at once, a large picture still decoding (a PNG
// of 16384 x 16384, as many pixels as a picture may have, some seconds of
// decoding): its decode ends within a read of its file rather than at its
// last row.
TEST(ScenePictures, GoingStopsADecodeBegun)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("huge.png");
    ASSERT_TRUE(scenetest::writeFlatPng(path, {16384, 16384}));
    const uint64_t fileBytes = static_cast<uint64_t>(QFileInfo(QString::fromStdString(path)).size());
    auto pictures = std::make_unique<ScenePictures>();
    const uint64_t readBefore = bytesReadByTheProcess();
    const std::shared_ptr<const ScenePicture> picture = pictures->picture(QString::fromStdString(path));
    ASSERT_NE(picture, nullptr);
    // Begun: the decoding thread has read a quarter of the file.
    ASSERT_TRUE(testsupport::pollUntil([&] { return bytesReadByTheProcess() - readBefore > fileBytes / 4; }, kWaitMs));
    QElapsedTimer going;
    going.start();
    pictures.reset();
    EXPECT_LT(going.elapsed(), 5000);
    std::cout << "the pictures went in " << going.elapsed() << " ms\n";
    EXPECT_TRUE(picture->isDecoded());
    EXPECT_TRUE(picture->image().isNull());
}

} // namespace
