// What the capture refuses without a display, the send side's frame order
// and the frame-rate log.

#include "desktopcapture.h"
#include "fpspritfloghelper.h"
#include "framerateadjust.h"
#include "framesender.h"
#include "logtail.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stamps of the frames that reach the signal, in order.
class StampRecorder : public sigslot::has_slots {
public:
    ~StampRecorder() override { disconnect_all(); }
    void onFrame(const KxVelvane::videoFrameInfo& frame) { stamps.push_back(frame.timestampMs); }
    std::vector<uint64_t> stamps;
};

// What the capture thread does once a frame is complete: stamp, number, flag.
void completeFrame(FrameBuffer& buffer, uint64_t sequence)
{
    buffer.width = 2;
    buffer.height = 2;
    buffer.timestampMs = 1000 + sequence; // the stamp tells the frames apart
    buffer.sequence = sequence;
    buffer.filled.store(true, std::memory_order_release);
}

TEST(FrameSender, FramesGoOutOldestFirstAndNeverBehindOneAlreadySent)
{
    LogTail log;
    FrameSender::FrameSignal frames;
    StampRecorder recorder;
    frames.connect(&recorder, &StampRecorder::onFrame);
    FrameSender sender(frames);
    std::array<FrameBuffer, 2> buffers;

    // Both filled, the newer in the first buffer: the older goes out first.
    completeFrame(buffers[0], 2);
    completeFrame(buffers[1], 1);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps, (std::vector<uint64_t> {1001, 1002}));
    EXPECT_FALSE(buffers[0].filled || buffers[1].filled);

    // One look finds the first buffer still being copied (frame 3) and, once
    // the capture thread has finished it and moved on, frame 4 in the second.
    // Frame 3, completed behind the look's back, must not go out after 4.
    completeFrame(buffers[1], 4);
    sender.sendFilled(buffers);
    completeFrame(buffers[0], 3);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps, (std::vector<uint64_t> {1001, 1002, 1004})) << "stamps must never go backwards";
    EXPECT_FALSE(buffers[0].filled) << "the dropped frame's buffer is free for the next copy";
    EXPECT_EQ(log.count("frame 3 dropped, frame 4 went out before it"), 1);

    // A frame seen again (the same number) does not go out twice.
    completeFrame(buffers[0], 4);
    sender.sendFilled(buffers);
    completeFrame(buffers[0], 5);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps, (std::vector<uint64_t> {1001, 1002, 1004, 1005}));

    // A new capture numbers from 1 again.
    sender.restart();
    completeFrame(buffers[1], 1);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps.back(), 1001u);
    EXPECT_EQ(sender.lastSentSequence(), 1u);
}

TEST(DesktopCaptureSettings, RectangleIsEvenAndRatesOfZeroOrLessAreRefused)
{
    LogTail log;
    DesktopCapture::FrameSignal frames;
    DesktopCapture capture(frames);

    capture.setCaptureRect(QRect(3, 5, 1001, 601));
    EXPECT_EQ(capture.captureRect(), QRect(3, 5, 1000, 600));
    capture.setCaptureRect(QRect(0, 0, -4, 10));
    EXPECT_EQ(capture.captureRect(), QRect(0, 0, -4, 10)) << "an invalid rectangle is kept as given";

    // Without a rate nothing starts.
    capture.startCapture();
    EXPECT_FALSE(capture.isStarted());
    capture.setVideoFps(0);
    capture.setVideoFps(-5);
    EXPECT_EQ(capture.videoFps(), 0);
    capture.setVideoFps(20);
    capture.setVideoFps(0);
    EXPECT_EQ(capture.videoFps(), 20);
    EXPECT_EQ(log.count("DesktopCapture::setVideoFps refused"), 3);
    EXPECT_EQ(log.count("DesktopCapture::startCapture refused"), 1);

    // Stop before any start writes its lines once and changes nothing.
    capture.stopCapture();
    capture.stopCapture();
    EXPECT_EQ(log.count("DesktopCapture::stopCapture stop capture finish."), 1);
    EXPECT_FALSE(capture.isStarted());
}

TEST(DesktopCaptureSettings, NoDisplayMeansNoFramesAndALogLine)
{
    LogTail log;
    testsupport::ScopedEnv noDisplay("DISPLAY", "");
    DesktopCapture::FrameSignal frames;
    DesktopCapture capture(frames);
    capture.setVideoFps(25);
    capture.setCaptureRect(QRect(0, 0, 64, 64));
    capture.startCapture();
    capture.stopCapture(); // joins the capture thread, which has written its lines by then
    EXPECT_EQ(log.count("X11Connection cannot open the display"), 1);
    EXPECT_EQ(log.count("the screen cannot be captured; no frames follow"), 1);
}

// Asked every 10 ms on a nanosecond counter: which calls take a frame ('x')
// and which skip ('.'). The fractions of these rates are exact in binary.
TEST(FrameRateAdjust, TakesFramesAtTheRateWithTheFractionCarriedOver)
{
    constexpr uint32_t kNsPerSecond = 1000000000u;
    constexpr int64_t kCallGapNs = 10000000;
    struct Case {
        uint32_t frequencyHz;
        int fps;
        const char* pattern;
    };
    const Case cases[] = {
        {kNsPerSecond, 25, "x...x...x...x"},
        {kNsPerSecond, 50, "x.x.x.x.x.x.x"},
        {kNsPerSecond, 75, "x.xxx.xxx.xxx"},
        {kNsPerSecond, 100, "xxxxxxxxxxxxx"},
        {kNsPerSecond, 250, "xxxxxxxxxxxxx"}, // two and a half due: still one frame a call
        {kNsPerSecond, 0, "x............"},
        {0, 25, "x............"}, // the counter's frequency unreadable
    };
    for (const Case& c : cases) {
        FrameRateAdjust gate;
        gate.initWithFrequency(c.frequencyHz);
        std::string pattern;
        int64_t reading = 5 * int64_t {kNsPerSecond};
        for (size_t call = 0; call < std::char_traits<char>::length(c.pattern); ++call, reading += kCallGapNs)
            pattern += gate.skipFrameAt(c.fps, reading) ? '.' : 'x';
        EXPECT_EQ(pattern, c.pattern) << c.fps << " fps, counter at " << c.frequencyHz << " Hz";
    }
}

TEST(FrameRateAdjust, InitStartsAfreshAndAnUnreadableCounterIsLogged)
{
    LogTail log;
    FrameRateAdjust gate;
    gate.initWithFrequency(1000);
    EXPECT_FALSE(gate.skipFrameAt(1, 1000)) << "the first call takes a frame";
    EXPECT_TRUE(gate.skipFrameAt(1, 1500)) << "half a frame is due";
    gate.initWithFrequency(1000);
    EXPECT_FALSE(gate.skipFrameAt(1, 1600)) << "after init the carry is gone and the next call takes a frame";
    EXPECT_TRUE(gate.skipFrameAt(1, 2100)) << "the half carried before init does not count";
    EXPECT_FALSE(gate.skipFrameAt(1, 2600));
    EXPECT_EQ(log.count("FrameRateAdjust::init  QueryPerformanceFrequency() fail."), 0);
    gate.initWithFrequency(0);
    EXPECT_EQ(log.count("FrameRateAdjust::init  QueryPerformanceFrequency() fail."), 1);

    // On the real counter the first call takes a frame, and a call right
    // after finds none due at a low rate.
    gate.init();
    EXPECT_FALSE(gate.skipFrame(1));
    EXPECT_TRUE(gate.skipFrame(1));
}

TEST(FpsPritfLogHelper, FirstCallStartsTheMinuteAndEachFullMinuteLogsItsAverage)
{
    LogTail log;
    const std::wstring tag = L"desktop-capture";
    const uint32_t start = 0xFFFF0000u; // the minute runs across the clock's wrap
    FpsPritfLogHelper::updateAt(tag, start);
    for (uint32_t i = 1; i <= 1500; ++i)
        FpsPritfLogHelper::updateAt(tag, start + i * 40);
    EXPECT_EQ(log.count("AVG_FPS"), 0) << "exactly 60000 ms is not over the minute";
    FpsPritfLogHelper::updateAt(tag, start + 60001);
    EXPECT_EQ(log.count("FpsPritfLogHelper::_updatePublishFPS  desktop-capture AVG_FPS : 25 FPS : 1501"), 1);
}

} // namespace
