// What the capture refuses without a display, the send side's frame order
// and the frame-rate log.

#include "desktopcapture.h"
#include "fpspritfloghelper.h"
#include "framerateadjust.h"
#include "framesender.h"
#include "logtail.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// What the capture thread does once a frame is complete: stamp, number, state.
void completeFrame(FrameBuffer& buffer, uint64_t sequence)
{
    buffer.width = 2;
    buffer.height = 2;
    buffer.timestampMs = 1000 + sequence; // the stamp tells the frames apart
    buffer.sequence = sequence;
    buffer.markFilled();
}

FrameSender::Buffers makeBuffers()
{
    FrameSender::Buffers buffers;
    for (auto& buffer : buffers)
        buffer = std::make_shared<FrameBuffer>();
    return buffers;
}

bool allFree(const FrameSender::Buffers& buffers)
{
    for (const auto& buffer : buffers) {
        if (buffer->state() != FrameBuffer::State::Free)
            return false;
    }
    return true;
}

// A sender over a capture's buffers; the test connects its receivers.
struct SenderRig {
    FrameSender::FrameSignal frames;
    std::atomic<uint64_t> dropped {0};
    FrameSender sender {frames, dropped};
    FrameSender::Buffers buffers = makeBuffers();
};

TEST(FrameSender, FramesGoOutOldestFirstAndNeverBehindOneAlreadySent)
{
    LogTail log;
    StampRecorder recorder;
    SenderRig rig;
    rig.frames.connect(&recorder, &StampRecorder::onFrame);
    FrameSender& sender = rig.sender;
    FrameSender::Buffers& buffers = rig.buffers;
    const std::atomic<uint64_t>& dropped = rig.dropped;

    // Filled out of order across the buffers: the oldest goes out first.
    completeFrame(*buffers[0], 3);
    completeFrame(*buffers[1], 1);
    completeFrame(*buffers[3], 2);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps, (std::vector<uint64_t> {1001, 1002, 1003}));
    EXPECT_TRUE(allFree(buffers));

    // One look finds the first buffer still being copied (frame 4) and, once
    // the capture thread has finished it and moved on, frame 5 in the second.
    // Frame 4, completed behind the look's back, must not go out after 5.
    completeFrame(*buffers[1], 5);
    sender.sendFilled(buffers);
    completeFrame(*buffers[0], 4);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps, (std::vector<uint64_t> {1001, 1002, 1003, 1005})) << "stamps must never go backwards";
    EXPECT_EQ(buffers[0]->state(), FrameBuffer::State::Free) << "the dropped frame's buffer is free for the next copy";
    EXPECT_EQ(log.count("frame 4 dropped, frame 5 went out before it"), 1);
    EXPECT_EQ(dropped.load(), 1u);

    // A frame seen again (the same number) does not go out twice.
    completeFrame(*buffers[0], 5);
    sender.sendFilled(buffers);
    completeFrame(*buffers[0], 6);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps, (std::vector<uint64_t> {1001, 1002, 1003, 1005, 1006}));

    // A new capture numbers from 1 again.
    sender.restart();
    completeFrame(*buffers[1], 1);
    sender.sendFilled(buffers);
    EXPECT_EQ(recorder.stamps.back(), 1001u);
    EXPECT_EQ(sender.lastSentSequence(), 1u);
}

// A receiver that keeps every frame it may, as the scene keeps the frames it
// composes in place.
class KeepingReceiver : public sigslot::has_slots {
public:
    ~KeepingReceiver() override { disconnect_all(); }
    void onFrame(const KxVelvane::videoFrameInfo& frame)
    {
        if (frame.lease && frame.lease->keep()) {
            kept.push_back(frame.lease);
            // Only once per frame, and not for a second receiver.
            EXPECT_FALSE(frame.lease->keep());
        }
    }
    std::vector<KxVelvane::FrameLease*> kept;
};

TEST(FrameSender, KeptFrameStaysWithItsReceiverUntilGivenBackAndOutlivesItsCapture)
{
    KeepingReceiver receiver;
    SenderRig rig;
    rig.frames.connect(&receiver, &KeepingReceiver::onFrame);
    FrameSender& sender = rig.sender;
    FrameSender::Buffers& buffers = rig.buffers;

    completeFrame(*buffers[2], 1);
    sender.sendFilled(buffers);
    ASSERT_EQ(receiver.kept.size(), 1u);
    EXPECT_EQ(buffers[2]->state(), FrameBuffer::State::Kept) << "neither copied into nor lent again";
    sender.sendFilled(buffers);
    EXPECT_EQ(receiver.kept.size(), 1u);
    receiver.kept[0]->giveBack();
    EXPECT_EQ(buffers[2]->state(), FrameBuffer::State::Free);

    // Kept when the capture lets go of its buffers: the frame stays valid
    // until it is given back (the address sanitizer watches the pixels).
    ASSERT_TRUE(buffers[0]->resize(2, 2));
    completeFrame(*buffers[0], 2);
    sender.sendFilled(buffers);
    ASSERT_EQ(receiver.kept.size(), 2u);
    const std::weak_ptr<FrameBuffer> watched = buffers[0];
    buffers = makeBuffers();
    ASSERT_FALSE(watched.expired());
    watched.lock()->pixels.data()[15] = 0x7F;
    receiver.kept[1]->giveBack();
    EXPECT_TRUE(watched.expired()) << "the last owner was the lease";

    // A buffer no capture shares cannot be kept: it is lent for the call only.
    FrameBuffer alone;
    completeFrame(alone, 3);
    alone.beginLending();
    EXPECT_FALSE(alone.keep());
    EXPECT_FALSE(alone.endLending());
    EXPECT_FALSE(alone.keep()) << "outside the call nothing is kept";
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
