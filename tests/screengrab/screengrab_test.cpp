// The engine through its interface: the library's factory, the live state,
// capturing a chosen window, and release while capturing.

#include "denginemgr.h"
#include "desktopcapture.h"
#include "frameprobe.h"
#include "logtail.h"
#include "paths.h"
#include "qtwait.h"
#include "screengrab.h"
#include "tempdir.h"
#include "testpaths.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <dlfcn.h>


// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11testdisplay.h"

namespace {

// Counts the engine's signals that these tests look at.
struct SignalProbe : sigslot::has_slots {
    // Disconnects while the counters still exist; the base destructor runs only after they are
    // gone.
    ~SignalProbe() override { disconnect_all(); }
    void onCaptureStarted() { ++captureStarted; }
    void onRequestStopLive() { ++requestStopLive; }
    void watch(KxVelvane::IScreengrab& engine)
    {
        engine.sigDesktopCaptureStarted.connect(this, &SignalProbe::onCaptureStarted);
        engine.sigRequestStopLive.connect(this, &SignalProbe::onRequestStopLive);
    }
    // Atomic, so a test may poll a counter even while a signal is emitted on another thread.
    std::atomic<int> captureStarted {0};
    std::atomic<int> requestStopLive {0};
};

KxVelvane::DesktopStartInfo startInfo()
{
    KxVelvane::DesktopStartInfo info;
    info.userId = 123456;
    info.fps = 25;
    info.games = {{0, L"others"}, {7, L"Go"}};
    return info;
}

class ScreengrabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isRunning());
        m_x = std::make_unique<X11TestDisplay>(m_server.display());
        ASSERT_TRUE(m_x->isOpen());
        m_x->warpPointer(QPoint(0, 0));
        // The engine is fetched only here, after the fixture's members are built, so DISPLAY
        // already names the test server when it starts.
        m_engine = Screengrab::sharedInstance();
        ASSERT_NE(m_engine, nullptr);
        ASSERT_NE(m_engine->manager(), nullptr);
        m_signals.watch(*m_engine);
        m_engine->sigVideoFrame.connect(&m_frames, &FrameProbe::onFrame);
    }

    void TearDown() override
    {
        // A test that releases the engine itself must set m_engine to null, or it would be
        // released a second time here.
        if (m_engine)
            m_engine->release();
    }

    // The order of these members matters. m_displayEnv reads the display name from m_server, so
    // the server comes first; and since members are destroyed in reverse, m_x closes its
    // connection before the server object goes.
    testsupport::XvfbServer m_server;
    testsupport::ScopedEnv m_displayEnv {"DISPLAY", m_server.display()};
    std::unique_ptr<X11TestDisplay> m_x;
    SignalProbe m_signals;
    FrameProbe m_frames;
    Screengrab* m_engine = nullptr;
};

TEST_F(ScreengrabTest, LibraryHandsOutOneSharedEngineUntilReleased)
{
    // Marks the log before dlopen, so that the line written while the library loads falls after
    // the mark.
    LogTail log;
    const std::string path = kxplat::joinPath(testsupport::productBinDir(), kxplat::libraryFileName("Screengrab"));
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const auto create = reinterpret_cast<CreateScreengrabFunc>(::dlsym(library, "createScreengrab"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(log.count("libscreengrab.so DLL_PROCESS_ATTACH  start..."), 1);

    KxVelvane::IScreengrab* first = create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(create(), first);
    SignalProbe old;
    old.watch(*first);
    first->release();

    KxVelvane::IScreengrab* fresh = create();
    ASSERT_NE(fresh, nullptr);
    // The old probe was connected to the first engine and never disconnected. Emitting on the new
    // one would raise its counter if connections had been carried over.
    fresh->sigRequestStopLive.emit();
    EXPECT_EQ(old.requestStopLive, 0) << "a fresh engine has no connections";
    fresh->release();
    // Three create calls and two releases give two destructor lines: one release ends the engine
    // however often it was handed out. A count of calls would have kept the first engine alive.
    EXPECT_EQ(log.count("Screengrab::~Screengrab end."), 2);
    ::dlclose(library);
}

TEST_F(ScreengrabTest, LivingFromASuccessfulLiveResultUntilStop)
{
    LogTail log;
    m_engine->stopCapture(); // before any start: only its log lines
    EXPECT_EQ(log.count("DEngineMgr::stopDesktopLive bNotifyServer = 0"), 1);
    EXPECT_EQ(m_signals.requestStopLive, 0);

    struct Step {
        const char* what;
        std::function<void(KxVelvane::IScreengrab&)> action;
        bool living;
    };
    // The steps run in order on one engine, each starting from the state the one before left. The
    // failed result must leave the engine not living, yet still let the later result 0 turn it on.
    const Step steps[] = {
        {"constructed", [](KxVelvane::IScreengrab&) {}, false},
        {"start", [](KxVelvane::IScreengrab& e) { e.startCapture(startInfo()); }, false},
        {"failed result", [](KxVelvane::IScreengrab& e) { e.onStartLiveResult(3, "busy"); }, false},
        {"result 0", [](KxVelvane::IScreengrab& e) { e.onStartLiveResult(0, ""); }, true},
        {"stop", [](KxVelvane::IScreengrab& e) { e.stopCapture(); }, false},
    };
    for (const Step& step : steps) {
        step.action(*m_engine);
        EXPECT_EQ(m_engine->isLiving(), step.living) << step.what;
    }
    EXPECT_EQ(log.count("request live failed:busy"), 1);
    // Read after the stop: the user and the games given to startCapture are still held by the
    // manager.
    EXPECT_EQ(m_engine->manager()->userId(), 123456);
    ASSERT_EQ(m_engine->manager()->games().size(), 2u);
    EXPECT_EQ(m_engine->manager()->games().at(1).gameId, 7);
}

TEST_F(ScreengrabTest, ChosenWindowIsCapturedOnTheDesktopUntilItIsGone)
{
    // The window reaches past the 1920x1080 screen on all four sides: x runs from -20 to 1999 and
    // y from -10 to 1199. The capture area must therefore be cut to the screen, giving (0, 0,
    // 1920, 1080) below.
    const Window window = m_x->createWindow(QRect(-20, -10, 2020, 1210), 0x336699);
    m_engine->startCapture(startInfo());
    m_engine->manager()->prepareStartDesktopLive(DEngineMgr::WindowMode, static_cast<WId>(window));
    // Checked without waiting, so the signal has to be emitted before prepareStartDesktopLive
    // returns.
    EXPECT_EQ(m_signals.captureStarted, 1);
    m_engine->onStartLiveResult(0, "");
    EXPECT_TRUE(m_engine->isLiving());
    EXPECT_EQ(m_engine->manager()->capture()->captureRect(), QRect(0, 0, 1920, 1080));
    ASSERT_TRUE(m_frames.waitForFrames(2));
    EXPECT_EQ(m_frames.last().width, 1920);
    EXPECT_EQ(m_frames.last().height, 1080);
    // The middle of the frame, far from the corner where SetUp put the pointer, so the cursor
    // cannot colour this pixel.
    EXPECT_EQ(rgbAt(m_frames.lastPixels(), 1920, 960, 540), 0x336699u);

    m_x->destroyWindow(window);
    // The engine has to notice by itself that the window is gone, hence the wait of up to 3000 ms
    // for its request to stop.
    ASSERT_TRUE(testsupport::waitFor([&] { return m_signals.requestStopLive == 1; }, 3000));
    EXPECT_FALSE(m_engine->manager()->capture()->isStarted());
    EXPECT_FALSE(m_engine->isLiving());
}

TEST_F(ScreengrabTest, WindowThatIsGoneIsNotCaptured)
{
    LogTail log;
    const Window window = m_x->createWindow(QRect(0, 0, 64, 64), 0x000000);
    // destroyWindow returns only after the server has handled it, so the engine is given an id
    // that already names no window.
    m_x->destroyWindow(window);
    m_engine->startCapture(startInfo());
    m_engine->manager()->prepareStartDesktopLive(DEngineMgr::WindowMode, static_cast<WId>(window));
    EXPECT_EQ(log.count("is not window."), 1);
    EXPECT_EQ(m_signals.captureStarted, 0);
    EXPECT_FALSE(m_engine->manager()->capture()->isStarted());
}

TEST_F(ScreengrabTest, ReleaseWhileCapturingLeavesNoFrameBehind)
{
    const Window window = m_x->createWindow(QRect(100, 100, 640, 360), 0xAA5500);
    m_engine->startCapture(startInfo());
    m_engine->manager()->prepareStartDesktopLive(DEngineMgr::WindowMode, static_cast<WId>(window));
    // Frames must be flowing before the release, otherwise the test would not cover stopping busy
    // threads.
    ASSERT_TRUE(m_frames.waitForFrames(3));

    // Started just before the release, so the two "leave thread" lines counted below can only come
    // from it.
    LogTail log;
    m_engine->release();
    m_engine = nullptr;
    // Both threads had left when release returned: no frame can follow.
    const size_t afterRelease = m_frames.count();
    EXPECT_EQ(log.count("DesktopCapture::innerCaptureThread leave thread"), 1);
    EXPECT_EQ(log.count("DesktopCapture::innerSendThread leave thread"), 1);
    // Reading the log twice since the first count has given a stray frame some time to arrive.
    // m_frames belongs to the fixture, so it outlives the engine and can still be read.
    EXPECT_EQ(m_frames.count(), afterRelease);
}

} // namespace
