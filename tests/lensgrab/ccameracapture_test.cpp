// The camera engine on the synthetic camera: its real selection, pump,
// conversion and frame header.
#include "ccameracapture.h"

#include "captureformat.h"
#include "logger.h"
#include "syntheticcamera.h"
#include "tempdir.h"
#include "testpattern.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using lensgrab::CameraMode;
using lensgrab::CameraPixelFormat;
using lensgrabtest::mode;
using lensgrabtest::SyntheticCamera;
using lensgrabtest::SyntheticCameraProbe;
using lensgrabtest::SyntheticDevice;
using Clock = std::chrono::steady_clock;

// Reads the whole log again at each call. The cases share one file, so a case that must see its
// own lines only notes the length first and cuts there.
std::string castkitLog()
{
    return testsupport::readFile(moduleLogPath(ModuleLog::Castkit));
}

class LogEnvironment : public ::testing::Environment {
public:
    // A fatal failure here keeps the tests from running, which is better than many failed searches
    // in a log that was never opened.
    void SetUp() override { ASSERT_TRUE(initModuleLog(ModuleLog::Castkit)); }
};
// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it.
const auto* const kLogEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// Keeps what the engine emits: the number of frames, the times they came
// and a copy of the last one.
class FrameSink : public sigslot::has_slots {
public:
    // Disconnects while the lock and the vectors still exist. Left to the base class, this would
    // happen after the members below are destroyed.
    ~FrameSink() override { disconnect_all(); }

    // Runs on the thread that emits: the pump's, or that of whoever called grabFrame.
    void onFrame(const KxVelvane::CameraFrameInfo& frame)
    {
        // Sleeps before taking the lock, so a slow slot holds up the engine but not a test that
        // reads the count.
        if (m_slotDelay.count() > 0)
            std::this_thread::sleep_for(m_slotDelay);
        std::lock_guard<std::mutex> guard(m_lock);
        m_last = frame.buffer;
        m_lastSize = frame.size;
        m_lastWidth = frame.width;
        m_lastHeight = frame.height;
        // Compared here because the frame's own buffer is at hand; the copy in m_last lies at
        // another address.
        m_dataAtOffset12 = frame.data == reinterpret_cast<const unsigned char*>(frame.buffer.data()) + 12;
        m_times.push_back(Clock::now());
        m_changed.notify_all();
    }

    // The delay is not guarded by the lock, so set it before frames can arrive.
    void setSlotDelay(std::chrono::milliseconds delay) { m_slotDelay = delay; }

    size_t count() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_times.size();
    }
    // Counts all frames since the sink was made, not new ones: to wait for two more, pass count()
    // + 2. Returns at once if they are already there, and false when the time runs out.
    bool waitFor(size_t frames, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, timeout, [&] { return m_times.size() >= frames; });
    }
    std::vector<Clock::time_point> times() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_times;
    }
    std::string last() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_last;
    }
    // The size field counts pixel bytes only, without the 12-byte header: 320x240 gives 307200.
    // The data pointer must point just behind that header.
    void expectLastFields(int width, int height) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        EXPECT_EQ(m_lastWidth, width);
        EXPECT_EQ(m_lastHeight, height);
        EXPECT_EQ(m_lastSize, unsigned(width * height * 4));
        EXPECT_TRUE(m_dataAtOffset12);
    }

private:
    // Mutable so that the const readers can lock it too.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_times;
    std::string m_last;
    unsigned int m_lastSize = 0;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    bool m_dataAtOffset12 = false;
    std::chrono::milliseconds m_slotDelay{0};
};

// Goes through uint8_t because a plain char of 0x80 or more could be negative and spoil the upper
// bits. The bytes 40 01 00 00 (hex) give 64 + 256 = 320. The caller makes sure that four bytes are
// there.
uint32_t littleEndianAt(const std::string& bytes, size_t offset)
{
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data() + offset);
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// An engine over a synthetic camera; the probe outlives it.
struct Rig {
    explicit Rig(std::vector<SyntheticDevice> devices,
                 const std::string& swscale = CameraPixelConverter::kDefaultLibrary)
    {
        auto backend = std::make_unique<SyntheticCamera>(std::move(devices));
        // The probe has to be fetched before the move, which leaves `backend` null.
        probe = backend->probe();
        engine = std::make_unique<CCameraCapture>(std::move(backend), swscale);
        engine->sigCameraFrame.connect(&sink, &FrameSink::onFrame);
    }

    // Members are destroyed in reverse order, so the engine goes first while its listener still
    // exists. Keep the sink declared above it.
    FrameSink sink;  // outlives the engine
    std::shared_ptr<SyntheticCameraProbe> probe;
    std::unique_ptr<CCameraCapture> engine;
};

SyntheticDevice camera(const wchar_t* name, std::vector<CameraMode> modes)
{
    return {name, "usb-synthetic-" + kxplat::wideToUtf8(name), std::move(modes)};
}

// The sizes stay in the order given, which matters to cases about choosing and sorting.
SyntheticDevice yuyvCamera(const wchar_t* name, std::initializer_list<std::pair<int, int>> sizes)
{
    std::vector<CameraMode> modes;
    for (const auto& size : sizes)
        modes.push_back(mode(CameraPixelFormat::Yuyv, size.first, size.second));
    return camera(name, modes);
}

// Runs `work` and fails the whole program if it has not returned in time:
// a deadlock would otherwise hang the test until CTest kills it.
void expectReturnsWithin(std::chrono::milliseconds limit, const std::function<void()>& work)
{
    // The async policy forces a separate thread; a deferred call would not start until get() and
    // would never become ready here.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "did not return within " << limit.count() << " ms";
        std::fprintf(stderr, "deadlock: giving up\n");
        // Returning would not help: the future's destructor waits for the work to end. _Exit
        // leaves without running destructors.
        std::_Exit(1);
    }
    // Passes on an exception thrown by the work.
    done.get();
}

TEST(CCameraCapture, NoCameraGivesAnEmptyListAndNoStart)
{
    Rig rig({});
    std::vector<std::wstring> names;
    // Having no camera is a valid answer, so the call succeeds with an empty list; only the start
    // fails.
    EXPECT_TRUE(rig.engine->getVideoDevices(names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(rig.engine->startCapture(L"", 640, 480, 640, 480, 25, false));
    EXPECT_NE(castkitLog().find(
                  ":error CCameraCapture::startCapture getVideoDevice returns a empty list! No video device connected??"),
              std::string::npos);
}

TEST(CCameraCapture, UsesTheNamedCameraOrElseTheFirst)
{
    struct Case {
        const wchar_t* asked;
        const wchar_t* used;
    };
    // Names are compared with their case, so "rear camera" does not find "Rear Camera" and falls
    // back to the first one, as an absent or empty name does.
    for (const Case& c : {Case{L"Rear Camera", L"Rear Camera"}, Case{L"Absent Camera", L"Front Camera"},
                          Case{L"", L"Front Camera"}, Case{L"rear camera", L"Front Camera"}}) {
        SCOPED_TRACE(kxplat::wideToUtf8(c.asked));
        Rig rig({yuyvCamera(L"Front Camera", {{640, 480}}), yuyvCamera(L"Rear Camera", {{640, 480}})});
        std::vector<std::wstring> names;
        ASSERT_TRUE(rig.engine->getVideoDevices(names));
        EXPECT_EQ(names, (std::vector<std::wstring>{L"Front Camera", L"Rear Camera"}));
        ASSERT_TRUE(rig.engine->startCapture(c.asked, 640, 480, 640, 480, 25, true));
        EXPECT_EQ(rig.probe->openedDevice(), std::wstring(c.used));
    }
}

TEST(CCameraCapture, SourceSizeIsExactElseTheSmallestCoveringElseTheLargest)
{
    struct Case {
        int askedWidth, askedHeight;
        int usedWidth, usedHeight;
        const char* logLine;
    };
    // For 640x480, 320x240 is too small and 1280x720 covers both sides. For 1280x800, 1280x720 is
    // too low, so 1920x1080 is used. Nothing covers 2560x1440, which leaves the largest.
    const Case cases[] = {
        {640, 480, 1280, 720, ":info CCameraCapture::startCapture use the nearest resolution width:1280, height:720"},
        {2560, 1440, 1920, 1080, ":error CCameraCapture::startCapture srcSize(2560,1440) is not found use default."},
        {320, 240, 320, 240, ":info CCameraCapture::startCapture find the resolution width:320, height:240"},
        {1280, 800, 1920, 1080, ":info CCameraCapture::startCapture use the nearest resolution width:1920, height:1080"},
        {100, 100, 320, 240, ":info CCameraCapture::startCapture use the nearest resolution width:320, height:240"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.askedWidth) + "x" + std::to_string(c.askedHeight));
        Rig rig({yuyvCamera(L"Camera", {{320, 240}, {1280, 720}, {1920, 1080}})});
        ASSERT_TRUE(rig.engine->startCapture(L"Camera", c.askedWidth, c.askedHeight, 640, 360, 25, true));
        const auto used = rig.probe->openedMode();
        ASSERT_TRUE(used);
        EXPECT_EQ(used->width, c.usedWidth);
        EXPECT_EQ(used->height, c.usedHeight);
        // The five lines differ from each other, so one written for an earlier row of the table
        // cannot pass for this one.
        EXPECT_NE(castkitLog().find(c.logLine), std::string::npos);
    }
}

TEST(CCameraCapture, OffersSizesUpToFullHdWithTheWellKnownOnesFirst)
{
    struct Case {
        std::vector<std::pair<int, int>> offered;
        std::vector<std::pair<int, int>> listed;
    };
    // In the first case 2592x1944 is dropped as too large and the repeated 640x480 is listed once.
    // In the second, 280x720 comes before 80x72 although it was offered later. In the last,
    // 1920x1200 is dropped for its height alone.
    const Case cases[] = {
        {{{640, 480}, {1920, 1080}, {1280, 720}, {800, 600}, {2592, 1944}, {640, 480}, {640, 480}},
         {{1280, 720}, {1920, 1080}, {640, 480}, {800, 600}}},
        // Whole sizes are matched: 80x72 and 280x720 are not well known.
        {{{80, 72}, {1024, 768}, {320, 240}, {280, 720}, {640, 360}, {1024, 576}},
         {{640, 360}, {320, 240}, {1024, 768}, {1024, 576}, {280, 720}, {80, 72}}},
        {{{1920, 1200}, {3840, 2160}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<CameraMode> modes;
        for (const auto& size : c.offered)
            modes.push_back(mode(CameraPixelFormat::Mjpeg, size.first, size.second));
        Rig rig({camera(L"Camera", modes)});
        std::vector<tagSIZE> sizes{{1, 1}};  // appended to, never replaced
        rig.engine->getOutputSize(L"Camera", sizes);
        std::vector<std::pair<int, int>> listed;
        // Starts at 1 to pass over the entry that was there before the call.
        for (size_t i = 1; i < sizes.size(); ++i)
            listed.emplace_back(sizes[i].cx, sizes[i].cy);
        EXPECT_EQ(sizes.front().cx, 1);
        EXPECT_EQ(listed, c.listed);
    }

    // Unlike startCapture, getOutputSize does not fall back to the first camera: an unknown name
    // adds nothing and logs an error.
    Rig rig({yuyvCamera(L"Camera", {{640, 480}})});
    std::vector<tagSIZE> sizes;
    rig.engine->getOutputSize(L"Other", sizes);
    EXPECT_TRUE(sizes.empty());
    EXPECT_NE(castkitLog().find(":error CCameraCapture::getOutputSize deviceName=Other, selectVideoDeviceByName "
                                "returns error!(0x13)"),
              std::string::npos);
}

TEST(CCameraCapture, CapturesIn24BitRgbThenMjpegThenYuyv)
{
    struct Case {
        std::vector<CameraPixelFormat> offered;
        CameraPixelFormat opened;
        int formatCode;
    };
    using F = CameraPixelFormat;
    // In each mixed list another format stands before the expected one, so simply taking the first
    // would fail.
    const Case cases[] = {
        {{F::Yuyv}, F::Yuyv, 1},
        {{F::Yuyv, F::Rgb24}, F::Rgb24, 2},
        {{F::Yuyv, F::Mjpeg}, F::Mjpeg, 2},
        {{F::Mjpeg, F::Bgr24, F::Yuyv}, F::Bgr24, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lensgrab::pixelFormatName(c.opened));
        std::vector<CameraMode> modes;
        for (F format : c.offered)
            modes.push_back(mode(format, 640, 480));
        // Another format at another size never counts.
        modes.push_back(mode(F::Rgb24, 320, 240));
        // The choice is checked directly first, then through the engine. Were the size ignored,
        // the extra RGB24 mode at 320x240 would win the case that offers YUYV alone.
        EXPECT_EQ(lensgrab::chooseCaptureFormat(modes, 640, 480).formatCode, c.formatCode);
        Rig rig({camera(L"Camera", modes)});
        ASSERT_TRUE(rig.engine->startCapture(L"Camera", 640, 480, 640, 480, 25, true));
        ASSERT_TRUE(rig.probe->openedMode());
        EXPECT_EQ(rig.probe->openedMode()->format, c.opened);
    }
}

// Each format's sample comes out as the pattern in BGRA at the display
// size, behind the 12-byte header.
TEST(CCameraCapture, FramesCarryTheHeaderAndThePatternInEveryFormat)
{
    struct Case {
        CameraPixelFormat format;
        int outWidth, outHeight;
        int tolerance;
    };
    using F = CameraPixelFormat;
    // The tolerance follows the loss on the way: 0 where 24-bit pixels are only rearranged, 2
    // where they are scaled as well, 3 for YUYV's colour conversion, and 6 for MJPEG's lossy
    // compression.
    const Case cases[] = {
        {F::Yuyv, 640, 480, 3},  {F::Yuyv, 320, 180, 3},  {F::Rgb24, 640, 480, 0}, {F::Rgb24, 1280, 720, 2},
        {F::Bgr24, 640, 480, 0}, {F::Mjpeg, 640, 480, 6}, {F::Mjpeg, 320, 240, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(lensgrab::pixelFormatName(c.format)) + " to " + std::to_string(c.outWidth) + "x" +
                     std::to_string(c.outHeight));
        Rig rig({camera(L"Camera", {mode(c.format, 640, 480)})});
        ASSERT_TRUE(rig.engine->startCapture(L"Camera", 640, 480, c.outWidth, c.outHeight, 25, true));
        rig.engine->grabFrame();
        // grabFrame emits before it returns, and manual mode adds no frames of its own, so the
        // count is exact without waiting.
        ASSERT_EQ(rig.sink.count(), 1u);
        rig.sink.expectLastFields(c.outWidth, c.outHeight);
        const std::string frame = rig.sink.last();
        const uint32_t pixelBytes = uint32_t(c.outWidth * c.outHeight * 4);
        ASSERT_EQ(frame.size(), pixelBytes + 12);
        // The header is three 32-bit little-endian numbers: pixel bytes, width, height. At 640x480
        // they are 1228800, 640 and 480, and the whole frame is 1228812 bytes.
        EXPECT_EQ(littleEndianAt(frame, 0), pixelBytes);
        EXPECT_EQ(littleEndianAt(frame, 4), uint32_t(c.outWidth));
        EXPECT_EQ(littleEndianAt(frame, 8), uint32_t(c.outHeight));
        for (int qy = 0; qy < 2; ++qy) {
            for (int qx = 0; qx < 2; ++qx) {
                const int x = c.outWidth / 4 + qx * c.outWidth / 2;
                const int y = c.outHeight / 4 + qy * c.outHeight / 2;
                // Pixels start behind the header. In a 320x180 frame, the point 80,45 lies at 12 +
                // (45 * 320 + 80) * 4 = 57932.
                const auto* px = reinterpret_cast<const uint8_t*>(frame.data() + 12) +
                                 (size_t(y) * size_t(c.outWidth) + size_t(x)) * 4;
                const lensgrabtest::Rgb want = lensgrabtest::patternColourAt(x, y, c.outWidth, c.outHeight);
                EXPECT_LE(std::abs(px[0] - want.b), c.tolerance) << x << "," << y;
                EXPECT_LE(std::abs(px[1] - want.g), c.tolerance) << x << "," << y;
                EXPECT_LE(std::abs(px[2] - want.r), c.tolerance) << x << "," << y;
                EXPECT_EQ(px[3], 255);
            }
        }
    }
}

TEST(CCameraCapture, NewDisplaySizeTakesEffectWhileRunning)
{
    Rig rig({yuyvCamera(L"Camera", {{640, 480}})});
    ASSERT_TRUE(rig.engine->startCapture(L"Camera", 640, 480, 640, 480, 25, true));
    // No restart is needed: the next frame is already made at the new size, in its fields as well
    // as in its header.
    rig.engine->setOutputSize(320, 240);
    rig.engine->setOutputSize(0, 240);  // refused, the last good size stays
    rig.engine->grabFrame();
    ASSERT_EQ(rig.sink.count(), 1u);
    rig.sink.expectLastFields(320, 240);
    EXPECT_EQ(littleEndianAt(rig.sink.last(), 4), 320u);
}

TEST(CCameraCapture, SampleOfTheWrongSizeIsSkippedNotReadPastItsEnd)
{
    for (CameraPixelFormat format : {CameraPixelFormat::Yuyv, CameraPixelFormat::Rgb24, CameraPixelFormat::Mjpeg}) {
        SCOPED_TRACE(lensgrab::pixelFormatName(format));
        Rig rig({camera(L"Camera", {mode(format, 640, 480)})});
        ASSERT_TRUE(rig.engine->startCapture(L"Camera", 640, 480, 640, 480, 25, true));
        // Remembers where the log ends, so that messages from the previous format are not counted.
        const size_t linesBefore = castkitLog().size();
        // Short by one row for the packed formats; a cut picture for MJPEG.
        rig.probe->setSampleBytes(format == CameraPixelFormat::Mjpeg ? 100 : 640 * 479 * 2);
        // Three bad samples in a row, to show that the message is not repeated.
        for (int i = 0; i < 3; ++i)
            rig.engine->grabFrame();
        EXPECT_EQ(rig.sink.count(), 0u);
        const std::string logged = castkitLog().substr(linesBefore);
        const size_t first = logged.find("CCameraCapture::grabFrame sample skipped");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(logged.find("CCameraCapture::grabFrame sample skipped", first + 1), std::string::npos)
            << "logged once per run of bad samples";
        // Gives whole samples again. The engine has to recover by itself, without a new start.
        rig.probe->setSampleBytes(-1);
        rig.engine->grabFrame();
        EXPECT_EQ(rig.sink.count(), 1u);
    }
}

TEST(CCameraCapture, WithoutSwscaleTheCameraRunsButEmitsNothing)
{
    Rig rig({yuyvCamera(L"Camera", {{640, 480}})}, "libswscale-absent.so.0");
    // A missing scaler library does not fail the start; it shows only in the absence of frames.
    ASSERT_TRUE(rig.engine->startCapture(L"Camera", 640, 480, 640, 480, 25, true));
    rig.engine->grabFrame();
    EXPECT_EQ(rig.sink.count(), 0u);
}

TEST(CCameraCapture, PumpPeriodIsAThousandDividedByTheRate)
{
    struct Case {
        int fps;
        unsigned int periodMs;
    };
    // Whole-number division: 1000 / 30 = 33. Rates of 0 and -3 get the same 83 ms as 12, and 5000,
    // which would divide to 0, is raised to 1 ms.
    for (const Case& c : {Case{0, 83}, Case{12, 83}, Case{25, 40}, Case{30, 33}, Case{-3, 83}, Case{5000, 1}})
        EXPECT_EQ(CCameraCapture::pumpPeriodMs(c.fps), c.periodMs) << c.fps;
}

TEST(CCameraCapture, PumpAtRateZeroTicksEvery83Ms)
{
    Rig rig({yuyvCamera(L"Camera", {{320, 240}})});
    // Taken before the start, so time spent opening the camera can only lengthen the measured
    // intervals.
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(rig.engine->startCapture(L"Camera", 320, 240, 320, 240, 0, false));
    ASSERT_TRUE(rig.sink.waitFor(4, 5s));
    rig.engine->stopCapture();
    // The k-th tick of a period P comes no earlier than k x P after the start.
    const auto times = rig.sink.times();
    // The earliest times are 83, 166, 249 and 332 ms. Only lower limits are checked, because a
    // busy machine may tick late.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_GE(times[k] - start, (k + 1) * 83ms) << "tick " << k + 1;
}

TEST(CCameraCapture, ManualModeGetsPicturesOnlyOnRequest)
{
    Rig rig({yuyvCamera(L"Camera", {{320, 240}})});
    ASSERT_TRUE(rig.engine->startCapture(L"Camera", 320, 240, 320, 240, 100, true));
    // At 100 frames per second the period is 10 ms, so a running pump would have had time for
    // about 15 ticks.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(rig.sink.count(), 0u);
    rig.engine->grabFrame();
    EXPECT_EQ(rig.sink.count(), 1u);
    // A new rate does not start a pump in manual mode either.
    rig.engine->setFps(50);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rig.sink.count(), 1u);
}

TEST(CCameraCapture, PauseStopsThePumpAndANewRateRestartsIt)
{
    Rig rig({yuyvCamera(L"Camera", {{320, 240}})});
    ASSERT_TRUE(rig.engine->startCapture(L"Camera", 320, 240, 320, 240, 100, false));
    ASSERT_TRUE(rig.sink.waitFor(2, 5s));
    rig.engine->pauseCapture();
    // Read right after the pause: once pauseCapture has returned, no further tick may add to it.
    const size_t paused = rig.sink.count();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rig.sink.count(), paused);
    rig.engine->grabFrame();  // the camera still runs
    EXPECT_EQ(rig.sink.count(), paused + 1);

    rig.engine->setFps(100);  // the same rate: nothing happens
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(rig.sink.count(), paused + 1);

    // A slower rate: at most one tick per 250 ms from the restart on.
    const Clock::time_point restart = Clock::now();
    rig.engine->setFps(4);
    ASSERT_TRUE(rig.sink.waitFor(paused + 3, 5s));
    // Index `paused` is the frame grabbed by hand and paused + 1 the first new tick, so paused + 2
    // is the second, due no earlier than 2 x 250 ms.
    EXPECT_GE(rig.sink.times()[paused + 2] - restart, 500ms);
}

TEST(CCameraCapture, StopWhileTickingReturnsPromptlyAndNothingFollows)
{
    Rig rig({yuyvCamera(L"Camera", {{320, 240}})});
    // Slots as slow as the period, and another thread polling too, so every
    // stop meets a tick that is running or waiting for the engine lock.
    rig.sink.setSlotDelay(2ms);
    std::atomic<bool> polling{true};
    std::thread poller([&] {
        while (polling.load()) {
            rig.engine->grabFrame();
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int round = 0; round < 15; ++round) {
        // 500 frames per second is a period of 2 ms, equal to the slot's delay.
        ASSERT_TRUE(rig.engine->startCapture(L"Camera", 320, 240, 320, 240, 500, false));
        ASSERT_TRUE(rig.sink.waitFor(rig.sink.count() + 2, 5s));
        // Rounds 1, 4, 7, 10 and 13 also change the rate, to values such as 251 that differ from
        // the current 500, so the stop meets a pump that has just been restarted.
        if (round % 3 == 1)
            rig.engine->setFps(250 + round);
        // If the stop waited for a tick while holding the lock that the tick needs, neither would
        // finish; the time limit turns that into a failure.
        expectReturnsWithin(2000ms, [&] { rig.engine->stopCapture(); });
        const size_t afterStop = rig.sink.count();
        std::this_thread::sleep_for(10ms);
        // The poller is still calling grabFrame here, so this also shows that a stopped engine
        // emits nothing on request.
        EXPECT_EQ(rig.sink.count(), afterStop) << "round " << round;
    }
    polling = false;
    poller.join();
    // The fifteen starts have each been matched by a close.
    EXPECT_EQ(rig.probe->openSessions(), 0);
}

TEST(CCameraCapture, AFailedStartKeepsNothingOpen)
{
    // The display size is refused after the camera was opened.
    Rig rig({yuyvCamera(L"Camera", {{640, 480}})});
    // A display size of 0x0 cannot be set up.
    EXPECT_FALSE(rig.engine->startCapture(L"Camera", 640, 480, 0, 0, 25, false));
    EXPECT_EQ(rig.probe->openSessions(), 0);
    EXPECT_NE(castkitLog().find(":error CCameraCapture::startCapture m_pVideoCapture->initCapture returns error!"),
              std::string::npos);
    // After the failed start a request for a frame is simply ignored.
    rig.engine->grabFrame();
    EXPECT_EQ(rig.sink.count(), 0u);
    // A start while running restarts on the new camera settings.
    ASSERT_TRUE(rig.engine->startCapture(L"Camera", 640, 480, 320, 240, 25, true));
    ASSERT_TRUE(rig.engine->startCapture(L"Camera", 640, 480, 160, 120, 25, true));
    // The second start closed the first session before it kept its own, so no stopCapture is
    // needed in between.
    EXPECT_EQ(rig.probe->openSessions(), 1);
    rig.engine->grabFrame();
    rig.sink.expectLastFields(160, 120);
}

} // namespace
