// The engine's life cycle, key-frame requests, size changes and failures,
// encoding for real through x264.

#include "cavcpressimpl.h"
#include "framerecorder.h"
#include "h264decoder.h"
#include "logger.h"
#include "polluntil.h"
#include "tempdir.h"
#include "testpattern.h"
#include "threadnames.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <set>

namespace {

using KxVelvane::EncoderParam;
using KxVelvane::KXSize;

constexpr int kFrameMs = 40;  // 25 fps
// Frame i is stamped 5000 + 40 * i, so frame 10 has 5400.
constexpr uint32_t kStartMs = 5000;

// Runs a real engine on a clock the tests set by hand, so delays in key-frame requests are counted
// in fed frames and not in real time.
class EngineTest : public ::testing::Test {
protected:
    explicit EngineTest(const std::string& library = avcpress::tuning::kX264LibraryFile)
        : engine(library, [this] { return nowMs.load(); })
    {
    }

    static uint32_t timeOf(int index) { return kStartMs + static_cast<uint32_t>(index * kFrameMs); }

    // Moves the clock to frame `index` and feeds it at the pattern's size.
    bool feed(int index, avtest::TestPattern& source)
    {
        nowMs = timeOf(index);
        const KXSize size {static_cast<float>(source.width()), static_cast<float>(source.height())};
        return engine.encodeFrame(source.render(index), static_cast<unsigned>(source.bytesPerLine()), size,
                                  timeOf(index));
    }
    bool feed(int index) { return feed(index, pattern); }
    void feedRange(int first, int last)
    {
        // A failed ASSERT leaves this function only; the calling test goes on.
        for (int i = first; i <= last; ++i)
            ASSERT_TRUE(feed(i)) << "frame " << i;
    }

    // What came out once every frame handed in has been through the encoder
    // thread.
    std::vector<avtest::RecordedFrame> settledFrames()
    {
        // An EXPECT, so that after a timeout the frames recorded so far are still returned and
        // compared.
        EXPECT_TRUE(engine.waitUntilEncoded(std::chrono::seconds(10)));
        return recorder.frames();
    }
    size_t settledCount() { return settledFrames().size(); }

    std::set<unsigned> keyFramePts()
    {
        // Covers what was recorded since the last recorder.clear().
        std::set<unsigned> pts;
        for (const avtest::RecordedFrame& f : settledFrames()) {
            if (f.keyFrame)
                pts.insert(f.pts);
        }
        return pts;
    }

    EncoderParam param {320, 180, 25, 500, false};
    // Declared before the engine, whose clock reads it: members are built in this order and
    // destroyed in reverse.
    std::atomic<uint32_t> nowMs {kStartMs};
    CAvcpressImpl engine;
    // Built from the engine, and so declared after it and destroyed before it.
    avtest::FrameRecorder recorder {engine};
    avtest::TestPattern pattern {320, 180};
};

} // namespace

TEST_F(EngineTest, FramesOutsideInitAndUninitAreIgnored)
{
    EXPECT_FALSE(feed(0));
    engine.setVideoSize(640, 360);  // stored only: harmless before init
    EXPECT_TRUE(engine.resetEncoderParam(30, 800));
    engine.requestKeyFrame(0);
    EXPECT_EQ(settledCount(), 0u);

    // The size given to init wins over the 640x360 stored above; otherwise the 320x180 frames
    // below would be refused.
    ASSERT_TRUE(engine.init(param));
    feedRange(1, 20);
    EXPECT_GT(settledCount(), 0u);
    EXPECT_TRUE(settledFrames().front().keyFrame);

    engine.uninit();
    EXPECT_EQ(engine.module(), nullptr);
    // Counted after uninit, which itself sends the frames the encoder still held.
    const size_t emitted = settledCount();
    EXPECT_FALSE(feed(21));
    EXPECT_EQ(settledCount(), emitted);
    engine.uninit();  // twice is harmless
}

// Every frame handed in comes out, the last ones at uninit: a live's last
// pictures reach the publisher, and the stream decodes to the end.
TEST_F(EngineTest, UninitSendsTheFramesTheEncoderStillHolds)
{
    constexpr int kFrames = 30;
    // The second round shows that the engine opens again after uninit; its stamps go on with
    // frames 30 to 59.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        recorder.clear();
        ASSERT_TRUE(engine.init(param));
        feedRange(round * kFrames, round * kFrames + kFrames - 1);
        // Waits for the engine's thread first, so frames missing from this count are held by x264
        // and are not merely queued.
        const size_t beforeStop = settledCount();
        EXPECT_LT(beforeStop, size_t(kFrames));  // x264 holds some back
        engine.uninit();

        const auto frames = settledFrames();
        std::set<unsigned> pts;
        for (const avtest::RecordedFrame& f : frames)
            pts.insert(f.pts);
        std::set<unsigned> fed;
        for (int i = round * kFrames; i < round * kFrames + kFrames; ++i)
            fed.insert(timeOf(i));
        EXPECT_EQ(pts, fed);
        // The sets above show lost or foreign stamps; this count shows a frame sent twice, which a
        // set would hide.
        EXPECT_EQ(frames.size(), size_t(kFrames));

        int pictures = 0;
        avtest::H264Decoder decoder(frames.front().header, [&](const avtest::DecodedPicture&) { ++pictures; });
        for (const avtest::RecordedFrame& f : frames)
            EXPECT_TRUE(decoder.decode(f.data, f.pts));
        // The decoder may hold pictures back too, so it is emptied before they are counted.
        EXPECT_TRUE(decoder.flush());
        EXPECT_EQ(decoder.errorCount(), 0);
        EXPECT_EQ(pictures, kFrames);
    }
}

// x264's threads show as the encoder's in `top -H`; the thread that opened
// the encoder keeps its own name.
TEST_F(EngineTest, EncoderThreadsCarryTheEncodersName)
{
    // Linux thread names take at most 16 bytes with the closing zero.
    char before[16] = {};
    pthread_getname_np(pthread_self(), before, sizeof before);
    ASSERT_TRUE(engine.init(param));
    // x264's and the engine's own, which waits for the next live.
    EXPECT_GT(testsupport::threadsNamed("velvane-encode"), 1);
    char after[16] = {};
    pthread_getname_np(pthread_self(), after, sizeof after);
    EXPECT_STREQ(after, before);
    engine.uninit();
    // A joined thread can stay listed in /proc for a moment after the join.
    EXPECT_TRUE(testsupport::pollUntil([] { return testsupport::threadsNamed("velvane-encode") == 1; }, 10000));
}

// The second init reports success but its settings are ignored: the module is the same object,
// still 320 wide at 500 kbit/s and not 640 at 2000.
TEST_F(EngineTest, SecondInitKeepsTheRunningEncoder)
{
    ASSERT_TRUE(engine.init(param));
    const auto first = engine.module();
    EXPECT_TRUE(engine.init({640, 360, 30, 2000, true}));
    EXPECT_EQ(engine.module(), first);
    EXPECT_EQ(first->width(), 320);
    EXPECT_EQ(first->bitrateKbps(), 500);
    feedRange(0, 5);
}

TEST_F(EngineTest, SameSizeDoesNotReopen)
{
    ASSERT_TRUE(engine.init(param));
    feedRange(0, 29);
    engine.setVideoSize(320, 180);
    feedRange(30, 59);
    const auto frames = settledFrames();
    // More than 40 frames out means that some fed after setVideoSize, from frame 30 on, are among
    // those checked below.
    ASSERT_GT(frames.size(), 40u);
    // Reopening the encoder would begin a new stream, with a second key frame near frame 30.
    EXPECT_EQ(keyFramePts(), std::set<unsigned>{timeOf(0)});
    for (const avtest::RecordedFrame& f : frames)
        EXPECT_EQ(f.header, frames.front().header);
}

TEST_F(EngineTest, SizeChangeGivesNewHeaderAndIdrFirst)
{
    ASSERT_TRUE(engine.init(param));
    feedRange(0, 19);
    const size_t beforeChange = settledCount();
    ASSERT_GT(beforeChange, 0u);

    engine.setVideoSize(640, 360);
    // The pending size reaches the encoder before this frame: the old size is refused.
    EXPECT_FALSE(feed(20));
    avtest::TestPattern large(640, 360);
    for (int i = 21; i <= 50; ++i)
        ASSERT_TRUE(feed(i, large));

    const auto frames = settledFrames();
    ASSERT_GT(frames.size(), beforeChange);
    // Everything before this index was out before the change, so the next frame recorded has to
    // open the new stream. Frames the old encoder still held do not appear in between.
    const avtest::RecordedFrame& firstNew = frames[beforeChange];
    EXPECT_TRUE(firstNew.keyFrame);
    EXPECT_NE(firstNew.header, frames.front().header);

    // Each part decodes with its own header alone, at its own size.
    struct Part {
        size_t begin, end;
        int width, height;
    } parts[] = {{0, beforeChange, 320, 180}, {beforeChange, frames.size(), 640, 360}};
    for (const Part& part : parts) {
        int wrongSize = 0;
        avtest::H264Decoder decoder(frames[part.begin].header, [&](const avtest::DecodedPicture& p) {
            wrongSize += p.width != part.width || p.height != part.height;
        });
        ASSERT_TRUE(decoder.isOpen());
        for (size_t i = part.begin; i < part.end; ++i) {
            EXPECT_EQ(frames[i].header, frames[part.begin].header);
            decoder.decode(frames[i].data, frames[i].pts);
        }
        decoder.flush();
        EXPECT_EQ(decoder.errorCount(), 0);
        // One picture for each packet, counted after the flush.
        EXPECT_EQ(decoder.pictureCount(), static_cast<int>(part.end - part.begin));
        EXPECT_EQ(wrongSize, 0);
    }
}

// A second request may move the forced key frame earlier but not later. Frame 10 is at 5400, so
// 1000 ms later is 6400, the stamp of frame 35.
TEST_F(EngineTest, KeyFrameRequestsCanOnlyComeForward)
{
    struct Case {
        const char* name;
        std::vector<int> delaysMs;
        int expectedFrame;  // frame whose picture is forced IDR
    } cases[] = {
        {"3000 then 1000", {3000, 1000}, 10 + 1000 / kFrameMs},
        {"1000 then 3000", {1000, 3000}, 10 + 1000 / kFrameMs},
        {"0: the next picture", {0}, 11},
        {"negative: the next picture", {-50}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared after the previous case's uninit, which still sent its last frames.
        recorder.clear();
        ASSERT_TRUE(engine.init(param));
        feedRange(0, 10);
        for (int delay : c.delaysMs)
            engine.requestKeyFrame(delay);
        // A delay of 3000 ms would fall on frame 85, past the last one fed, so if it won, the
        // second key frame would be missing.
        feedRange(11, 70);
        EXPECT_EQ(keyFramePts(), (std::set<unsigned>{timeOf(0), timeOf(c.expectedFrame)}));
        engine.uninit();
    }
}

TEST_F(EngineTest, UninitDropsAnArmedRequest)
{
    ASSERT_TRUE(engine.init(param));
    feedRange(0, 10);
    // Due at 5800, the stamp of frame 20. The second run feeds frames 11 to 60, so a request that
    // outlived uninit would show there as an extra key frame.
    engine.requestKeyFrame(400);
    engine.uninit();
    recorder.clear();
    ASSERT_TRUE(engine.init(param));
    feedRange(11, 60);
    EXPECT_EQ(keyFramePts(), std::set<unsigned>{timeOf(11)});
}

TEST_F(EngineTest, BadFramesAreDroppedAndTheStreamGoesOn)
{
    ASSERT_TRUE(engine.init(param));
    const unsigned stride = static_cast<unsigned>(pattern.bytesPerLine());
    uint8_t* pixels = pattern.render(0);
    // One fault in each call: a height off by one, a fractional width that would pass if cut to
    // 320, a stride 4 bytes short, and no pixels.
    EXPECT_FALSE(engine.encodeFrame(pixels, stride, KXSize {320, 181}, timeOf(0)));
    EXPECT_FALSE(engine.encodeFrame(pixels, stride, KXSize {320.5f, 180}, timeOf(0)));
    EXPECT_FALSE(engine.encodeFrame(pixels, stride - 4, KXSize {320, 180}, timeOf(0)));
    EXPECT_FALSE(engine.encodeFrame(nullptr, stride, KXSize {320, 180}, timeOf(0)));
    // Frame 0 has the stamp of the refused frames and is still accepted.
    feedRange(0, 20);
    EXPECT_GT(settledCount(), 0u);
    // Each is counted, and the count stays after the stop until the next init.
    EXPECT_EQ(engine.droppedFrames(), 4u);
    engine.uninit();
    EXPECT_EQ(engine.droppedFrames(), 4u);
    ASSERT_TRUE(engine.init(param));
    EXPECT_EQ(engine.droppedFrames(), 0u);
}

TEST_F(EngineTest, RepeatedTimestampsKeepTheStreamOrdered)
{
    ASSERT_TRUE(engine.init(param));
    const unsigned stride = static_cast<unsigned>(pattern.bytesPerLine());
    // i / 2 gives each stamp to two frames in a row: 40 frames share 20 stamps.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(engine.encodeFrame(pattern.render(i), stride, KXSize {320, 180}, timeOf(i / 2)));
    const auto frames = settledFrames();
    // With more than 20 frames out, repeats must be among them, so the checks below cover stamps
    // the engine had to tell apart.
    ASSERT_GT(frames.size(), 20u);
    std::set<unsigned> pts;
    for (size_t i = 0; i < frames.size(); ++i) {
        pts.insert(frames[i].pts);
        if (i > 0) {
            EXPECT_GT(frames[i].dts, frames[i - 1].dts);
        }
        // Read as signed: a dts of 5000 and a pts of 5040 wrap when subtracted unsigned, and the
        // cast gives -40. A frame may not be decoded later than it is shown.
        EXPECT_LE(static_cast<int>(frames[i].dts - frames[i].pts), 0);
    }
    EXPECT_EQ(pts.size(), frames.size());
}

// Each bad setting makes init fail, and the engine then refuses frames until an open succeeds.
TEST_F(EngineTest, RefusedSettingsAreReported)
{
    struct Case {
        const char* name;
        EncoderParam param;
    } cases[] = {
        {"odd width", {321, 180, 25, 500, false}},
        {"no frame rate", {320, 180, 0, 500, false}},
        {"no bitrate", {320, 180, 25, 0, false}},
        {"no size", {0, 0, 25, 500, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(engine.init(c.param));
        EXPECT_FALSE(feed(0));
        engine.uninit();
    }

    // A refused open is tried again at the next size change.
    EXPECT_FALSE(engine.init({321, 180, 25, 500, false}));
    engine.setVideoSize(320, 180);
    // setVideoSize brought only a size, so the frame rate and bitrate come from the refused init,
    // as the checks of 25 and 500 below confirm.
    feedRange(0, 10);
    EXPECT_GT(settledCount(), 0u);

    // A refused change leaves the running encoder and its values as they were.
    EXPECT_FALSE(engine.resetEncoderParam(0, 500));
    EXPECT_FALSE(engine.resetEncoderParam(25, -1));
    EXPECT_EQ(engine.module()->fps(), 25);
    EXPECT_EQ(engine.module()->bitrateKbps(), 500);
    EXPECT_TRUE(engine.resetEncoderParam(25, 500));  // unchanged: nothing to do
}

namespace {

// The same fixture with a library name that cannot be loaded, to follow the engine through a
// failed start.
class MissingLibraryTest : public EngineTest {
protected:
    MissingLibraryTest() : EngineTest("libx264-missing.so.0") {}
};

} // namespace

TEST_F(MissingLibraryTest, IsReportedAndNothingIsEmitted)
{
    // The log must be open before init, since the test reads the failure's lines back from its
    // file.
    ASSERT_TRUE(initModuleLog(ModuleLog::Castkit));
    EXPECT_FALSE(engine.init(param));
    EXPECT_EQ(engine.module(), nullptr);
    EXPECT_FALSE(feed(0));
    // Succeeds without an encoder, as it does before init in the first test.
    EXPECT_TRUE(engine.resetEncoderParam(30, 800));
    engine.requestKeyFrame(0);
    EXPECT_FALSE(feed(1));
    engine.uninit();
    EXPECT_EQ(settledCount(), 0u);

    const std::string log = testsupport::readFile(moduleLogPath(ModuleLog::Castkit));
    EXPECT_NE(log.find("Avcpress::Avcpress cannot load the x264 library path=libx264-missing.so.0"),
              std::string::npos);
    // Two lines are expected: one from loading the library, with its file name, and this one from
    // the engine's init.
    EXPECT_NE(log.find("CAvcpressImpl::init the x264 library cannot be used"), std::string::npos);
}
