// The scene's pictures: a stored picture is read from its file once for the
// scene check, the composition and the preview's item together, and not on
// the GUI thread, which reads headers only; every layer and item that shows
// a file shares one decoded picture, no larger than the scene keeps it; a
// picture whose decode would hold more than the engine allows is refused
// from its header, however many pixels the others have; a decode still
// running stops when the pictures go. Offscreen, with the real engine and
// preview.
#include "cmpiclayer.h"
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
#include "scenepictures.h"
#include "scenetestsupport.h"

#include "qtwait.h"
#include "polluntil.h"
#include "tempdir.h"
#include "threadnames.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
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
// from their headers: a JPEG and a PNG of 8-bit colour decode scaled however
// many pixels they have, a picture decoded whole or one that keeps its whole
// coefficients is refused once that is too much, with a log line. One within
// the bound whose pixels do not decode leaves its layer empty, told as well.
TEST(ScenePictures, APictureWhoseDecodeHoldsTooMuchIsRefusedFromItsHeader)
{
    testsupport::TempDir dir;
    const LogTail log;
    using Verdict = PictureHeader::Verdict;
    const struct {
        const char* name;
        QByteArray bytes;
        Verdict verdict;
    } cases[] = {
        {"rgb-60000.png", pngHeaderOnly({60000, 60000}), Verdict::Taken},
        {"rgba-8000.png", pngHeaderOnly({8000, 6000, 8, 6}), Verdict::Taken},
        {"deep-8000.png", pngHeaderOnly({8000, 6000, 16, 2}), Verdict::TooLarge},
        {"palette-5000.png", pngHeaderOnly({5000, 5000, 8, 3}), Verdict::Taken},
        {"palette-6000.png", pngHeaderOnly({6000, 6000, 8, 3}), Verdict::TooLarge},
        {"grey-8000.png", pngHeaderOnly({8000, 6000, 8, 0}), Verdict::TooLarge},
        {"interlaced-8000.png", pngHeaderOnly({8000, 6000, 8, 2, 1}), Verdict::TooLarge},
        {"baseline-12000.jpg", jpegHeaderOnly(12000, 9000, 0xC0), Verdict::Taken},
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
                                    " x " + std::to_string(header.size.height()) + " would hold";
        const bool logged = log.count(refused) > 0 && log.count("MiB path=" + path) == 1;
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

// A PNG of 40000 x 40000 of 8-bit colour: taken, as it decodes row by row,
// and some seconds of decoding. Its pixels are one block of zeros
// compressed once and repeated: each block ends with a full flush, after
// which the next compresses alike.
QByteArray hugePng()
{
    constexpr uint32_t kSide = 40000;
    QByteArray png = pngStart({kSide, kSide});
    const std::vector<Bytef> zeros(16 * 1024 * 1024, 0);
    std::vector<Bytef> block(deflateBound(nullptr, zeros.size()) + 64);
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = block.data();
    stream.avail_out = static_cast<uInt>(block.size());
    EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    const QByteArray compressed(reinterpret_cast<const char*>(block.data()),
                                static_cast<qsizetype>(block.size() - stream.avail_out));
    deflateEnd(&stream);
    const uint64_t raw = uint64_t(kSide) * (1 + 3 * uint64_t(kSide));
    QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\xda", 2);
    for (uint64_t done = 0; done < raw; done += zeros.size())
        idat += compressed;
    appendChunk(png, idat);
    appendChunk(png, QByteArray("IEND"));
    return png;
}

// The scene's pictures go at once, a large picture still decoding: its
// decode ends within a read of its file rather than at its last row.
TEST(ScenePictures, GoingStopsADecodeBegun)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("huge.png");
    testsupport::writeFile(path, hugePng().toStdString());
    auto pictures = std::make_unique<ScenePictures>();
    const uint64_t readBefore = bytesReadByTheProcess();
    const std::shared_ptr<const ScenePicture> picture = pictures->picture(QString::fromStdString(path));
    ASSERT_NE(picture, nullptr);
    // Begun: the decoding thread reads the file.
    ASSERT_TRUE(testsupport::pollUntil([&] { return bytesReadByTheProcess() - readBefore > 1024 * 1024; }, kWaitMs));
    QElapsedTimer going;
    going.start();
    pictures.reset();
    EXPECT_LT(going.elapsed(), 5000);
    std::cout << "the pictures went in " << going.elapsed() << " ms\n";
    EXPECT_TRUE(picture->isDecoded());
    EXPECT_TRUE(picture->image().isNull());
}

} // namespace
