// The scene's pictures: a stored picture is read from its file once for the
// scene check, the composition and the preview's item together, and not on
// the GUI thread, which reads headers only; every layer and item that shows
// a file shares one decoded picture, no larger than the scene keeps it; a
// picture of more pixels than the engine takes is refused from its header.
// Offscreen, with the real engine and preview.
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
#include "tempdir.h"
#include "threadnames.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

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

uint32_t crc32Of(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendChunk(QByteArray& png, const QByteArray& typeAndData)
{
    appendBigEndian(png, static_cast<uint32_t>(typeAndData.size() - 4));
    png += typeAndData;
    appendBigEndian(png, crc32Of(typeAndData));
}

// A PNG whose header says it is `width` x `height` and whose pixels are the
// start of a compressed stream and no more.
QByteArray pngHeaderOnly(uint32_t width, uint32_t height)
{
    QByteArray header("IHDR");
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, header);
    appendChunk(png, QByteArray("IDAT\x78\x9c", 6));
    appendChunk(png, QByteArray("IEND"));
    return png;
}

// A picture whose header says it has more pixels than the engine takes is
// refused before anything decodes it, with a log line; one within the
// bound whose pixels do not decode leaves its layer empty, told as well.
TEST(ScenePictures, APictureOfTooManyPixelsIsRefusedFromItsHeader)
{
    testsupport::TempDir dir;
    const LogTail log;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = QString::fromStdString(dir.file(name));
        testsupport::writeFile(path.toStdString(), bytes.toStdString());
        return path;
    };
    const QString huge = write("huge.png", pngHeaderOnly(6000, 6000));
    const QString empty = write("empty.png", pngHeaderOnly(4000, 4000));
    EXPECT_TRUE(readPictureSize(huge).isEmpty());
    EXPECT_NE(log.text().find("readPictureFile picture refused, 6000 x 6000 is more than 33554432 pixels"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(readPictureSize(empty), QSize(4000, 4000));

    ScenePictures pictures;
    EXPECT_EQ(pictures.picture(huge), nullptr);
    CMPicLayer layer(pictures);
    layer.setPath(empty);
    ASSERT_TRUE(waitForPictures(pictures));
    EXPECT_FALSE(layer.hasPicture());
    EXPECT_EQ(log.count("ScenePictures::decode picture not loaded path=" + empty.toStdString()), 1);
}

} // namespace
