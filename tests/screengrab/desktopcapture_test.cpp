// The capture and send threads on a real X server: what the frames hold,
// where the pointer is drawn, following a window, hand-over between the
// threads, and start and stop.

#include "desktopcapture.h"
#include "frameprobe.h"
#include "screengrabtuning.h"
#include "logtail.h"
#include "polluntil.h"
#include "pubfunc.h"
#include "qtwait.h"
#include "tempdir.h"
#include "openboxwm.h"
#include "x11patternwindow.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include "x11testdisplay.h"

namespace {

constexpr int kFps = 25;
constexpr uint32_t kRootColour = 0x102030;
const QPoint kPointerAway(10, 1070); // outside every area whose pixels are checked

// The real clock, counting the capture thread's sleeps (two a cycle), so
// that a test can wait for the capture thread to get on rather than for time.
class CountingClock final : public InterruptibleCaptureClock {
public:
    explicit CountingClock(std::atomic<uint64_t>& sleeps) : m_sleeps(sleeps) {}
    uint64_t nowNs() override { return m_clock.nowNs(); }
    bool sleepToNs(uint64_t targetNs) override
    {
        const bool slept = m_clock.sleepToNs(targetNs);
        m_sleeps.fetch_add(1);
        return slept;
    }
    void interrupt() override { m_clock.interrupt(); }

private:
    MonotonicCaptureClock m_clock;
    std::atomic<uint64_t>& m_sleeps;
};

// What the screen shows: coloured rectangles painted over the root colour in
// order, as the windows are stacked.
struct Painted {
    QRect area;
    uint32_t rgb;
};

uint32_t expectedAt(const std::vector<Painted>& scene, QPoint screenPoint)
{
    uint32_t rgb = kRootColour;
    for (const Painted& p : scene) {
        if (p.area.contains(screenPoint))
            rgb = p.rgb;
    }
    return rgb;
}

// Pixels of the frame (origin at `origin` on the screen) that differ from
// the scene; the first one is described in `first`.
int mismatches(const std::vector<uint8_t>& pixels, QRect frameOnScreen, const std::vector<Painted>& scene,
               std::string* first)
{
    int wrong = 0;
    for (int y = 0; y < frameOnScreen.height(); ++y) {
        for (int x = 0; x < frameOnScreen.width(); ++x) {
            const QPoint onScreen = frameOnScreen.topLeft() + QPoint(x, y);
            const bool shown = QRect(0, 0, 1920, 1080).contains(onScreen);
            const uint32_t expected = shown ? expectedAt(scene, onScreen) : 0;
            const uint32_t actual = rgbAt(pixels, frameOnScreen.width(), x, y);
            if (actual != expected && wrong++ == 0 && first) {
                char text[128];
                std::snprintf(text, sizeof text, "(%d, %d): %06x, expected %06x", x, y, actual, expected);
                *first = text;
            }
        }
    }
    return wrong;
}

class CaptureTest : public ::testing::Test {
protected:
    void startServer(const std::vector<std::string>& extraArgs = {}, const std::string& screen = "1920x1080x24")
    {
        m_server = std::make_unique<testsupport::XvfbServer>(screen, extraArgs);
        ASSERT_TRUE(m_server->isRunning());
        m_displayEnv = std::make_unique<testsupport::ScopedEnv>("DISPLAY", m_server->display());
        m_x = std::make_unique<X11TestDisplay>(m_server->display());
        ASSERT_TRUE(m_x->isOpen());
        m_x->setRootColour(kRootColour);
        m_x->warpPointer(kPointerAway);
    }

    void SetUp() override
    {
        m_frameSignal.connect(&m_probe, &FrameProbe::onFrame);
        m_capture.setVideoFps(kFps);
    }

    void TearDown() override { m_capture.stopCapture(); }

    // Waits until the capture thread has gone through `cycles` more cycles.
    bool waitForCycles(uint64_t cycles)
    {
        const uint64_t target = m_sleeps.load() + 2 * cycles;
        return testsupport::pollUntil([&] { return m_sleeps.load() >= target; }, 5000);
    }

    std::unique_ptr<testsupport::XvfbServer> m_server;
    std::unique_ptr<testsupport::ScopedEnv> m_displayEnv;
    std::unique_ptr<X11TestDisplay> m_x;
    DesktopCapture::FrameSignal m_frameSignal;
    FrameProbe m_probe;
    std::atomic<uint64_t> m_sleeps {0};
    DesktopCapture m_capture {m_frameSignal, nullptr, [this] { return std::make_unique<CountingClock>(m_sleeps); }};
};

// The same content checks with shared memory and with plain copies.
class CaptureContentTest : public CaptureTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        const bool withShm = GetParam();
        startServer(withShm ? std::vector<std::string> {} : std::vector<std::string> {"-extension", "MIT-SHM"});
    }
};

TEST_P(CaptureContentTest, OddRectangleGivesEvenFramesWithTheScreensBytes)
{
    LogTail log;
    const std::vector<Painted> scene = {
        {QRect(101, 51, 400, 300), 0xFF0000},
        {QRect(501, 51, 700, 300), 0x00FF00},
        {QRect(301, 251, 300, 450), 0x0000FF},
        {QRect(1000, 600, 50, 40), 0x7F3FC1},
    };
    for (const Painted& p : scene)
        m_x->createWindow(p.area, p.rgb);

    m_capture.setCaptureRect(QRect(101, 51, 1001, 601));
    EXPECT_EQ(m_capture.captureRect(), QRect(101, 51, 1000, 600));
    m_capture.startCapture();
    ASSERT_TRUE(m_probe.waitForFrames(4));

    std::string first;
    EXPECT_EQ(mismatches(m_probe.lastPixels(), QRect(101, 51, 1000, 600), scene, &first), 0) << first;
    const std::vector<FrameProbe::Seen> seen = m_probe.seen();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].width, 1000);
        EXPECT_EQ(seen[i].height, 600);
        EXPECT_EQ(seen[i].size, 2400000u);
        if (i > 0) {
            EXPECT_GT(seen[i].stampMs, seen[i - 1].stampMs) << "frame " << i;
        }
    }
    const bool withShm = GetParam();
    EXPECT_EQ(log.count("MIT-SHM is missing"), withShm ? 0 : 1);

    // A new rectangle takes effect with the next frame.
    m_capture.setCaptureRect(QRect(1000, 600, 64, 32));
    ASSERT_TRUE(m_probe.waitForFrame([](const FrameProbe::Seen& s, const std::vector<uint8_t>&) {
        return s.width == 64 && s.height == 32;
    }));
    EXPECT_EQ(mismatches(m_probe.lastPixels(), QRect(1000, 600, 64, 32), scene, &first), 0) << first;
}

TEST_P(CaptureContentTest, AreaBeyondTheScreenComesOutBlack)
{
    const std::vector<Painted> scene = {{QRect(1700, 900, 220, 180), 0xC08040}};
    m_x->createWindow(scene[0].area, scene[0].rgb);
    const QRect beyond(1800, 1000, 240, 120);
    m_capture.setCaptureRect(beyond);
    m_capture.startCapture();
    ASSERT_TRUE(m_probe.waitForFrames(2));
    ASSERT_EQ(m_probe.last().width, 240);
    std::string first;
    EXPECT_EQ(mismatches(m_probe.lastPixels(), beyond, scene, &first), 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Copies, CaptureContentTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Shm" : "Plain"; });

// Over a region and over a followed window's own picture alike: the frame's
// top-left is where it lies on the screen.
TEST_F(CaptureTest, CursorIsDrawnAtItsPositionMinusItsHotSpot)
{
    startServer();
    const QPoint pointer(400, 300);
    const QPoint hotSpot(3, 5);
    constexpr int side = 8;
    constexpr uint32_t kWindowColour = 0x2060A0;
    m_x->setSquareCursor(side, hotSpot, 0xFFFF00);
    m_x->warpPointer(pointer);
    const QRect windowArea(250, 150, 500, 350);
    const struct {
        const char* what;
        QRect frameOnScreen;
        bool follow;
        uint32_t around;
    } cases[] = {
        {"a region", QRect(101, 51, 600, 400), false, kRootColour},
        {"a followed window", windowArea, true, kWindowColour},
    };
    for (const auto& c : cases) {
        const Window window = c.follow ? m_x->createWindow(windowArea, kWindowColour) : 0;
        m_capture.setFollowWindow(static_cast<WId>(window));
        // A followed window is found where it lies, whatever the rectangle's corner.
        m_capture.setCaptureRect(c.follow ? QRect(QPoint(0, 0), windowArea.size()) : c.frameOnScreen);
        m_capture.startCapture();
        const QPoint corner = pointer - hotSpot - c.frameOnScreen.topLeft();
        const auto cursorThere = [&](const FrameProbe::Seen& s, const std::vector<uint8_t>& pixels) {
            int wrong = 0;
            for (int y = -1; y <= side; ++y) {
                for (int x = -1; x <= side; ++x) {
                    const bool inside = x >= 0 && x < side && y >= 0 && y < side;
                    if (rgbAt(pixels, s.width, corner.x() + x, corner.y() + y) != (inside ? 0xFFFF00 : c.around))
                        ++wrong;
                }
            }
            return wrong == 0;
        };
        EXPECT_TRUE(m_probe.waitForFrame(cursorThere)) << c.what;
        m_capture.stopCapture();
        if (window != 0)
            m_x->destroyWindow(window);
    }
}

TEST_F(CaptureTest, FollowedWindowIsCapturedWhereItIsUntilItIsGone)
{
    startServer();
    const QRect area(300, 200, 400, 300);
    const Window window = m_x->createWindow(area, 0x2060A0);
    WId gone = 0;
    QObject context;
    QObject::connect(&m_capture, &DesktopCapture::sigFollowWindowGone, &context, [&](WId w) { gone = w; });

    const auto allOneColour = [](uint32_t rgb) {
        return [rgb](const FrameProbe::Seen& s, const std::vector<uint8_t>& pixels) {
            for (int y = 0; y < s.height; y += 7) {
                for (int x = 0; x < s.width; x += 7) {
                    if (rgbAt(pixels, s.width, x, y) != rgb)
                        return false;
                }
            }
            return true;
        };
    };

    m_capture.setFollowWindow(static_cast<WId>(window));
    m_capture.setCaptureRect(area);
    m_capture.startCapture();
    ASSERT_TRUE(m_probe.waitForFrame(allOneColour(0x2060A0)));

    // Moved, with nobody updating the rectangle: the window is still what goes out.
    m_x->moveWindow(window, QPoint(1100, 600));
    const uint64_t movedMs = pubfunc::getQPCTimeMS();
    ASSERT_TRUE(m_probe.waitForFrame([&](const FrameProbe::Seen& s, const std::vector<uint8_t>& pixels) {
        return s.stampMs > movedMs && allOneColour(0x2060A0)(s, pixels);
    }));

    // Unmapped (another workspace): it still exists and the capture goes on.
    m_x->unmapWindow(window);
    const size_t framesBefore = m_probe.count();
    ASSERT_TRUE(m_probe.waitForFrames(framesBefore + 3));
    // A report posted in those cycles would be delivered now.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(gone, 0u);

    m_x->destroyWindow(window);
    const uint64_t destroyedMs = pubfunc::getQPCTimeMS();
    ASSERT_TRUE(testsupport::waitFor([&] { return gone != 0; }, 3000));
    EXPECT_EQ(gone, static_cast<WId>(window));
    ASSERT_TRUE(waitForCycles(4));
    for (const FrameProbe::Seen& s : m_probe.seen())
        EXPECT_LE(s.stampMs, destroyedMs) << "a frame copied after the window was gone";
}

// A followed window half covered by another: the window's own picture goes
// out where the server offers Composite (also inside a window manager's
// frame); without it, the screen where the window lies, cover and all.
struct FollowedServer {
    const char* name;
    bool composite;
    bool windowManager;
};

void PrintTo(const FollowedServer& server, std::ostream* out)
{
    *out << server.name;
}

class FollowedWindowTest : public CaptureTest, public ::testing::WithParamInterface<FollowedServer> {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        startServer(composite() ? std::vector<std::string> {} : std::vector<std::string> {"-extension", "Composite"});
        if (GetParam().windowManager) {
            m_windowManager = std::make_unique<testsupport::OpenboxWindowManager>(m_server->display());
            ASSERT_TRUE(m_windowManager->isRunning()) << m_windowManager->log();
        }
    }
    static bool composite() { return GetParam().composite; }

    // Where the window is once a window manager has placed it: openbox
    // takes a window into its frame before it moves the frame to its place,
    // so the place is read only after it has handled everything since.
    QRect restingArea(Window window)
    {
        m_x->sync();
        if (m_windowManager) {
            testsupport::pollUntil([&] { return m_windowManager->manages(window); }, 5000);
            m_windowManager->hasCaughtUp(5000);
        }
        m_x->sync();
        return m_x->rootRect(window);
    }

    std::unique_ptr<testsupport::OpenboxWindowManager> m_windowManager;
};

TEST_P(FollowedWindowTest, HalfCoveredWindowGoesOutAsItsOwnPicture)
{
    LogTail log;
    testsupport::X11PatternWindow pattern(m_server->display(), {300, 200, 400, 300});
    ASSERT_TRUE(pattern.isOpen());
    const QRect area = restingArea(pattern.windowId());
    ASSERT_EQ(area.size(), QSize(400, 300));
    constexpr uint32_t kCover = 0xA0A0A0;
    // Over the right half, and beyond on every side but the left, so that a
    // window manager's frame (it may put the frame, not the window, where it
    // was asked) still leaves the half covered.
    const QRect cover = restingArea(m_x->createWindow(QRect(area.x() + 200, area.y() - 80, 400, 480), kCover));
    const QRect rightHalf(area.x() + 200, area.y(), 200, 300);
    ASSERT_TRUE(cover.contains(rightHalf.adjusted(20, 20, 0, 0)))
        << "the cover lies at " << cover.x() << "," << cover.y() << ", the half at " << rightHalf.x() << ","
        << rightHalf.y();

    m_capture.setFollowWindow(static_cast<WId>(pattern.windowId()));
    m_capture.setCaptureRect(area);
    m_capture.startCapture();
    // One point in each quadrant of each half, off the moving box's rows.
    const QPoint probes[] = {{40, 40}, {160, 40}, {40, 260}, {160, 260}, {250, 50}, {360, 50}, {250, 260}, {360, 260}};
    const auto expected = [&](QPoint at) {
        return !composite() && cover.contains(area.topLeft() + at) ? kCover : pattern.quadrantColourAt(at.x(), at.y());
    };
    std::string seen;
    const bool matched = m_probe.waitForFrame([&](const FrameProbe::Seen& s, const std::vector<uint8_t>& pixels) {
        seen.clear();
        bool all = s.width == area.width() && s.height == area.height();
        for (const QPoint& at : probes) {
            const uint32_t rgb = rgbAt(pixels, s.width, at.x(), at.y());
            char text[48];
            std::snprintf(text, sizeof text, "(%d, %d) %06x ", at.x(), at.y(), rgb);
            seen += text;
            all = all && rgb == expected(at);
        }
        return all;
    });
    EXPECT_TRUE(matched) << "last frame: " << seen;
    EXPECT_EQ(log.count("Composite is missing"), composite() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, FollowedWindowTest,
                         ::testing::Values(FollowedServer{"Composite", true, false},
                                           FollowedServer{"CompositeWithAWindowManager", true, true},
                                           FollowedServer{"NoComposite", false, false}),
                         [](const ::testing::TestParamInfo<FollowedServer>& param) { return param.param.name; });

// Windows of the screen's depth and of the server's A, R, G, B visual alike,
// under a window that covers them whole.
TEST_F(CaptureTest, FollowedWindowOfEitherDepthGoesOutAsItsOwnPicture)
{
    startServer();
    const QRect area(300, 200, 320, 240);
    for (const int depth : {24, 32}) {
        const Window window = m_x->createWindow(area, 0x2060A0, {}, depth);
        XWindowAttributes attributes {};
        ASSERT_TRUE(XGetWindowAttributes(m_x->display(), window, &attributes));
        ASSERT_EQ(attributes.depth, depth);
        const Window cover = m_x->createWindow(area.adjusted(-10, -10, 10, 10), 0xA0A0A0);
        m_capture.setFollowWindow(static_cast<WId>(window));
        m_capture.setCaptureRect(area);
        m_capture.startCapture();
        EXPECT_TRUE(m_probe.waitForFrame([](const FrameProbe::Seen& s, const std::vector<uint8_t>& pixels) {
            return s.width == 320 && rgbAt(pixels, s.width, 10, 10) == 0x2060A0 &&
                   rgbAt(pixels, s.width, 310, 230) == 0x2060A0;
        })) << "depth " << depth;
        m_capture.stopCapture();
        m_x->destroyWindow(cover);
        m_x->destroyWindow(window);
    }
}

// The server gives a resized or remapped window new storage: frames follow
// it there, and an unmapped window goes out as its last picture.
TEST_F(CaptureTest, FollowedWindowResizedOrMappedAgainShowsItsNewPicture)
{
    startServer();
    const QRect area(300, 200, 200, 150);
    const Window window = m_x->createWindow(area, 0x2060A0);
    m_capture.setFollowWindow(static_cast<WId>(window));
    m_capture.setCaptureRect(QRect(area.topLeft(), QSize(400, 300)));
    m_capture.startCapture();
    const auto shows = [](uint32_t inside, uint32_t beyond) {
        return [inside, beyond](const FrameProbe::Seen& s, const std::vector<uint8_t>& pixels) {
            return s.width == 400 && rgbAt(pixels, s.width, 10, 10) == inside &&
                   rgbAt(pixels, s.width, 350, 250) == beyond;
        };
    };
    ASSERT_TRUE(m_probe.waitForFrame(shows(0x2060A0, 0))) << "beyond the window: black";

    m_x->resizeWindow(window, QSize(400, 300));
    m_x->repaintWindow(window, 0xC04010);
    ASSERT_TRUE(m_probe.waitForFrame(shows(0xC04010, 0xC04010))) << "resized";

    m_x->unmapWindow(window);
    m_x->repaintWindow(window, 0x30C060); // nothing to paint while unmapped
    const size_t framesBefore = m_probe.count();
    ASSERT_TRUE(m_probe.waitForFrames(framesBefore + 3));
    EXPECT_TRUE(shows(0xC04010, 0xC04010)(m_probe.last(), m_probe.lastPixels())) << "its last picture";
    m_x->mapWindow(window);
    ASSERT_TRUE(m_probe.waitForFrame(shows(0x30C060, 0x30C060))) << "mapped again";
}

TEST_F(CaptureTest, BusyReceiverHoldsEveryBufferAndFramesResumeInOrder)
{
    startServer();
    constexpr size_t blockedFrame = 2;
    constexpr size_t buffers = screengrab::tuning::kCaptureBuffers;
    std::atomic<uint64_t> unblockedMs {0};
    m_probe.hook = [&](size_t index) {
        if (index != blockedFrame)
            return;
        // Busy for two cycles more than the other buffers last.
        EXPECT_TRUE(waitForCycles(buffers + 1));
        unblockedMs = pubfunc::getQPCTimeMS();
    };
    m_capture.setCaptureRect(QRect(0, 0, 320, 240));
    m_capture.startCapture();
    ASSERT_TRUE(m_probe.waitForFrames(blockedFrame + buffers + 2));

    const std::vector<FrameProbe::Seen> seen = m_probe.seen();
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].stampMs, seen[i - 1].stampMs) << "frame " << i;
    // While the blocked frame was held, its followers were copied into the
    // other buffers; then cycles passed without a copy, each counted, and the
    // stamps (their periods' times) leave out just those periods.
    const size_t lastHeld = blockedFrame + buffers - 1;
    EXPECT_LT(seen[lastHeld].stampMs, unblockedMs.load());
    const uint64_t periodMs = 1000 / kFps;
    EXPECT_GE(m_capture.droppedFrames(), 1u);
    EXPECT_EQ(seen[lastHeld + 1].stampMs - seen[lastHeld].stampMs, (m_capture.droppedFrames() + 1) * periodMs);
}

// Keeps the frames it is lent, as the scene keeps those it composes in place,
// with what each held when it was kept; gives them back, oldest first, from
// any thread.
class FrameKeeper : public sigslot::has_slots {
public:
    ~FrameKeeper() override { disconnect_all(); }

    void onFrame(const KxVelvane::videoFrameInfo& frame)
    {
        if (!frame.lease || !frame.lease->keep())
            return;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_kept.push_back({frame.lease, frame.data, frame.size, checksum(frame.data, frame.size)});
        }
        m_changed.notify_all();
    }

    bool waitUntilHolding(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(5), [&] { return m_kept.size() >= count; });
    }
    size_t holding()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_kept.size();
    }
    // False when the oldest frame's pixels changed while it was kept.
    bool giveBackOldest()
    {
        Kept oldest;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_kept.empty())
                return false;
            oldest = m_kept.front();
            m_kept.pop_front();
        }
        const bool unchanged = checksum(oldest.data, oldest.size) == oldest.checksum;
        oldest.lease->giveBack();
        return unchanged;
    }

private:
    struct Kept {
        KxVelvane::FrameLease* lease = nullptr;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        uint64_t checksum = 0;
    };
    static uint64_t checksum(const uint8_t* data, uint32_t size)
    {
        uint64_t sum = 1469598103934665603ull;
        for (uint32_t i = 0; i < size; ++i)
            sum = (sum ^ data[i]) * 1099511628211ull;
        return sum;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Kept> m_kept;
};

TEST_F(CaptureTest, KeptFramesAreNeverCopiedIntoAndOutliveTheCapture)
{
    startServer();
    // A moving picture: a copy into a kept frame would change its pixels.
    testsupport::X11PatternWindow pattern(m_server->display(), {0, 0, 320, 240});
    ASSERT_TRUE(pattern.isOpen());
    FrameKeeper keeper;
    m_frameSignal.connect(&keeper, &FrameKeeper::onFrame);
    m_capture.setCaptureRect(QRect(0, 0, 320, 240));
    m_capture.startCapture();

    // Three kept at a time, as many as the scene's canvases, given back on
    // another thread while the capture goes on.
    std::thread giver([&] {
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(keeper.waitUntilHolding(3));
            EXPECT_TRUE(keeper.giveBackOldest()) << "frame " << i << " was written while it was kept";
        }
    });
    giver.join();

    // Every buffer kept: the cycles that find none free are counted.
    ASSERT_TRUE(keeper.waitUntilHolding(screengrab::tuning::kCaptureBuffers));
    ASSERT_TRUE(testsupport::pollUntil([&] { return m_capture.droppedFrames() >= 2; }, 5000));
    EXPECT_EQ(keeper.holding(), size_t(screengrab::tuning::kCaptureBuffers));

    // The capture stops and frees its buffers; the kept frames stay valid
    // and unchanged until they are given back.
    m_capture.stopCapture();
    while (keeper.holding() > 0)
        EXPECT_TRUE(keeper.giveBackOldest());

    // A new capture has buffers of its own.
    const size_t before = m_probe.count();
    m_capture.startCapture();
    EXPECT_TRUE(m_probe.waitForFrames(before + 3));
    m_capture.stopCapture();
    while (keeper.holding() > 0)
        EXPECT_TRUE(keeper.giveBackOldest());
}

TEST_F(CaptureTest, StartAndStopAreIdempotentAndNoFrameFollowsStop)
{
    startServer();
    LogTail log;
    m_capture.setCaptureRect(QRect(0, 0, 160, 120));
    m_capture.startCapture();
    m_capture.startCapture();
    EXPECT_TRUE(m_capture.isStarted());
    ASSERT_TRUE(m_probe.waitForFrames(3));
    m_capture.stopCapture();
    m_capture.stopCapture();
    EXPECT_FALSE(m_capture.isStarted());
    // Both threads had left when stop returned: no frame can follow.
    const size_t afterStop = m_probe.count();
    EXPECT_EQ(log.count("DesktopCapture::innerSendThread start thread."), 1);
    EXPECT_EQ(log.count("DesktopCapture::innerSendThread leave thread."), 1);
    EXPECT_EQ(log.count("DesktopCapture::innerCaptureThread leave thread"), 1);
    EXPECT_EQ(log.count("DesktopCapture::stopCapture stop capture finish."), 1);

    // A second capture runs as the first.
    m_capture.startCapture();
    EXPECT_TRUE(m_probe.waitForFrames(afterStop + 2));
}

TEST_F(CaptureTest, ScreenWithoutThirtyTwoBitPixelsIsRefused)
{
    startServer({}, "640x480x16");
    LogTail log;
    m_capture.setCaptureRect(QRect(0, 0, 64, 64));
    m_capture.startCapture();
    ASSERT_TRUE(testsupport::pollUntil([&] { return log.count("no frames follow") == 1; }, 5000));
    m_capture.stopCapture();
    EXPECT_EQ(m_probe.count(), 0u);
    EXPECT_EQ(log.count("is not 32-bit B,G,R,X"), 1);
}

// The X server goes away while a capture runs, of a region or of a followed
// window: the capture thread notices at its next copy, says so and leaves,
// the process goes on, and stopping joins at once.
TEST_F(CaptureTest, LostServerEndsTheCaptureAndNothingElse)
{
    const struct {
        const char* what;
        bool followWindow;
    } cases[] = {{"a region", false}, {"a followed window", true}};
    for (const auto& c : cases) {
        startServer();
        LogTail log;
        const QRect area(100, 100, 320, 240);
        if (c.followWindow) {
            const Window window = m_x->createWindow(area, 0x446688);
            m_capture.setFollowWindow(static_cast<WId>(window));
        }
        m_capture.setCaptureRect(area);
        m_capture.startCapture();
        ASSERT_TRUE(m_probe.waitForFrames(m_probe.count() + 3)) << c.what;

        // The test's own connection goes first: Xlib would end the process
        // for a connection that is not the engine's.
        m_x.reset();
        ASSERT_EQ(::kill(m_server->pid(), SIGKILL), 0) << c.what;
        ASSERT_TRUE(testsupport::pollUntil([&] { return log.count("DesktopCapture::innerCaptureThread leave thread") == 1; },
                                           5000))
            << c.what << "\n" << log.text();
        EXPECT_EQ(log.count("the X server is gone"), 1) << c.what << "\n" << log.text();
        m_capture.stopCapture();
        EXPECT_FALSE(m_capture.isStarted()) << c.what;
        EXPECT_EQ(log.count("DesktopCapture::stopCapture stop capture finish."), 1) << c.what;
        m_displayEnv.reset();
        m_server.reset();
    }
}

} // namespace
