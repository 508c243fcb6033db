// The engine as the broadcast facade sees it: libscenemix.so loaded at run
// time, driven through IScenemix only.
#include "iscenemix.h"
#include "logger.h"
#include "pubfunc.h"
#include "tempdir.h"
#include "testpaths.h"
#include "threadnames.h"
#include "unicode.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {

constexpr int kWaitMs = 5000;

// The process's threads but the scene's picture decoders, which come and
// go with the pictures to decode.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count - testsupport::threadsNamed("velvane-picture");
}

// A joined thread can linger in /proc for a moment after join returns, so the
// count is given a little time to settle on the expected figure.
int threadCountSettlingOn(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int count = threadCount();
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = threadCount();
    }
    return count;
}

struct Receiver : sigslot::has_slots {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::pair<int, int>> previewSizes;
    std::vector<QImage> frames;
    std::vector<std::thread::id> frameThreads;

    void onPreviewSize(int width, int height) { previewSizes.emplace_back(width, height); }
    void onFrame(unsigned char* bits, unsigned bytesPerLine, KxVelvane::KXSize size, unsigned long)
    {
        QImage copy = QImage(bits, static_cast<int>(size.width), static_cast<int>(size.height),
                             static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32)
                          .copy();
        std::lock_guard<std::mutex> guard(lock);
        frames.push_back(std::move(copy));
        frameThreads.push_back(std::this_thread::get_id());
        arrived.notify_all();
    }
    bool waitForFrames(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return frames.size() >= count; });
    }
};

// The scene the user saved: the game layer and a resource picture at
// (10, 200, 160, 90). Written before the library first reads it (its store
// keeps a file it has read).
const char* const kSavedScene =
    "<config><layers>"
    "<layer0><type>4</type><alpha>100</alpha><pos>0,0</pos><size>746,420</size><combine>1</combine></layer0>"
    "<layer1><type>1</type><path>:/theme/preview/no_camera_data.png</path><alpha>100</alpha>"
    "<pos>10,200</pos><size>160,90</size><combine>1</combine></layer1>"
    "<layersnum>2</layersnum></layers></config>";

class FacadeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::writeFile(kxplat::wideToUtf8(pubfunc::getPreviewSettingFileName()), kSavedScene);
    }
    void SetUp() override
    {
        const std::string file = testsupport::productBinDir() + "/libscenemix.so";
        m_library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << ::dlerror();
        auto create = reinterpret_cast<CreateScenemixFunc>(::dlsym(m_library, "createScenemix"));
        ASSERT_NE(create, nullptr);
        engine = create();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(create(), engine);  // one shared instance
        engine->sigPreviewSizeChanged.connect(&receiver, &Receiver::onPreviewSize);
        engine->sigComposedFrame.connect(&receiver, &Receiver::onFrame);
    }
    void TearDown() override
    {
        if (engine)
            engine->release();
        // Kept loaded: Qt's types of the library stay registered for the process.
    }

    void push(int width, int height, QRgb color)
    {
        std::vector<uint32_t> frame(static_cast<size_t>(width) * height, color);
        std::thread sender([&] {
            engine->pushDesktopFrame(reinterpret_cast<const char*>(frame.data()),
                                     static_cast<unsigned>(frame.size() * 4), width, height, 7);
        });
        sender.join();
    }

    KxVelvane::IScenemix* engine = nullptr;
    Receiver receiver;

private:
    void* m_library = nullptr;
};

TEST_F(FacadeTest, OutputSizeSetsCanvasAndPreview)
{
    engine->init(25);
    EXPECT_EQ(engine->getCanvasWidth(), 1280);
    EXPECT_EQ(engine->getCanvasHeight(), 768);
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{1280, 720}, Case{640, 360}, Case{1024, 576}, Case{1920, 1080}}) {
        engine->setOutputSize(c.width, c.height);
        EXPECT_EQ(engine->getCanvasWidth(), c.width);
        EXPECT_EQ(engine->getCanvasHeight(), c.height);
        ASSERT_FALSE(receiver.previewSizes.empty());
        EXPECT_EQ(receiver.previewSizes.back(), std::make_pair(746, 420));
    }
    // A zero height is refused: nothing changes, nothing is announced.
    const size_t announced = receiver.previewSizes.size();
    engine->setOutputSize(1280, 0);
    EXPECT_EQ(engine->getCanvasHeight(), 1080);
    EXPECT_EQ(receiver.previewSizes.size(), announced);
}

TEST_F(FacadeTest, FramesLeaveComposedWithTheSavedSceneOnTheOutputThread)
{
    engine->init(25);
    engine->setOutputSize(1280, 720);
    // The picture layer covers part of (17, 342, 274, 154) with its own
    // pixels once its picture is decoded, which happens beside the frames.
    const auto pictureShown = [](const QImage& frame) {
        int changed = 0;
        for (int y = 342; y < 496; ++y)
            for (int x = 17; x < 291; ++x)
                changed += frame.pixel(x, y) != 0xFF0000FFu;
        return changed > 1000;
    };
    QImage frame;
    size_t frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    do {
        push(1280, 720, 0xFF0000FF);
        ASSERT_TRUE(receiver.waitForFrames(++frames));
        std::lock_guard<std::mutex> guard(receiver.lock);
        frame = receiver.frames.back();
        EXPECT_NE(receiver.frameThreads.back(), std::this_thread::get_id());
    } while (!pictureShown(frame) && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    EXPECT_EQ(frame.pixel(900, 500), 0xFF0000FFu);  // the game picture
    EXPECT_NE(frame.pixel(60, 45), 0xFF0000FFu);    // the watermark
    EXPECT_TRUE(pictureShown(frame));

    // Hiding the preview saves the scene; the frames keep coming.
    engine->hidePreview();
    push(1280, 720, 0xFF0000FF);
    EXPECT_TRUE(receiver.waitForFrames(frames + 1));
    const std::string saved = testsupport::readFile(kxplat::wideToUtf8(pubfunc::getPreviewSettingFileName()));
    EXPECT_NE(saved.find("<layersnum>2</layersnum>"), std::string::npos);
}

TEST_F(FacadeTest, InitTwiceRunsOneOutputThreadAndUninitIsHarmless)
{
    engine->uninit();  // without init
    const int before = threadCount();
    engine->init(25);
    engine->init(30);
    EXPECT_EQ(threadCountSettlingOn(before + 1), before + 1);
    engine->uninit();
    EXPECT_EQ(threadCountSettlingOn(before), before);
    engine->uninit();
    engine->init(25);
    EXPECT_EQ(threadCountSettlingOn(before + 1), before + 1);
}

// Loaded into a running application, as the broadcast facade loads it: the
// dialogs' Chinese texts are installed all the same.
TEST_F(FacadeTest, LibraryLoadedLateStillInstallsItsDialogTexts)
{
    EXPECT_EQ(QCoreApplication::translate("QObject", "edit"), QStringLiteral("编辑"));
}

TEST_F(FacadeTest, LibraryWritesItsBannerToTheCastkitLog)
{
    const std::string log = testsupport::readFile(moduleLogPath(ModuleLog::Castkit));
    EXPECT_NE(log.find("libscenemix.so DLL_PROCESS_ATTACH  start..."), std::string::npos);
    EXPECT_NE(log.find("Scenemix::Scenemix begin."), std::string::npos);
}

} // namespace
