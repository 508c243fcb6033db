// Encoding from the output thread against settings calls from another thread.

#include "cavcpressimpl.h"
#include "encodehandoff.h"
#include "framerecorder.h"
#include "testpattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using KxVelvane::EncoderParam;
using KxVelvane::KXSize;
using namespace std::chrono_literals;

const EncoderParam kParam {320, 180, 25, 400, false};

// A receiver that holds the first frame it gets until released, reading the
// lent buffers only after it was let go.
class BlockingReceiver : public sigslot::has_slots {
public:
    explicit BlockingReceiver(KxVelvane::IAvcpress& encoder)
    {
        encoder.sigEncodedFrame.connect(this, &BlockingReceiver::onEncodedFrame);
    }
    ~BlockingReceiver() override
    {
        release();
        disconnect_all();
        // The encoder thread leaves the slot before the receiver goes.
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return !m_holding; });
    }

    void onEncodedFrame(const std::string& header, unsigned char* data, unsigned int len, unsigned int, unsigned int,
                        bool, int)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_received;
        if (m_held)
            return;
        m_held = true;
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        // Everything lent must still be there.
        m_copy.assign(reinterpret_cast<const char*>(data), len);
        m_header = header;
        m_holding = false;
        m_changed.notify_all();
    }
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 10s, [this] { return m_held; });
    }
    bool isHeld() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_held;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    std::string copy() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_copy;
    }
    std::string header() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_header;
    }
    int received() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_holding = false;  // the encoder thread waits in the slot
    bool m_released = false;
    int m_received = 0;
    std::string m_copy;
    std::string m_header;
};

// An encoder whose frames go to a receiver that holds the first one. The
// threads a case starts are joined in TearDown, once the held frame has been
// let go, so a case that fails while it is held leaves nothing running.
class HeldFrameTest : public testing::Test {
protected:
    void TearDown() override
    {
        m_receiver.release();
        for (const std::shared_future<void>& running : m_running)
            running.wait();
    }

    // `work` on a thread of its own; its future says when it has ended.
    std::shared_future<void> start(std::function<void()> work)
    {
        m_running.push_back(std::async(std::launch::async, std::move(work)).share());
        return m_running.back();
    }

    CAvcpressImpl m_engine;
    BlockingReceiver m_receiver{m_engine};

private:
    std::vector<std::shared_future<void>> m_running;
};

} // namespace

TEST_F(HeldFrameTest, SettingsNeverWaitForTheFramesReceivers)
{
    ASSERT_TRUE(m_engine.init(kParam));

    std::atomic<int> taken{0};
    const auto output = start([&] {
        avtest::TestPattern pattern(320, 180);
        for (int i = 0; i < 30; ++i)
            taken += m_engine.encodeFrame(pattern.render(i), 320 * 4, KXSize {320, 180}, 1000 + 40ul * i) ? 1 : 0;
    });
    ASSERT_TRUE(m_receiver.waitUntilHeld());

    // The GUI thread's calls go through while a receiver holds a frame.
    const auto settings = start([&] {
        m_engine.setVideoSize(320, 180);
        m_engine.resetEncoderParam(30, 500);
        m_engine.requestKeyFrame(0);
        m_engine.uninit();
    });
    EXPECT_EQ(settings.wait_for(10s), std::future_status::ready);
    m_receiver.release();
    settings.wait();
    output.wait();
    ASSERT_TRUE(m_engine.waitUntilEncoded(10s));

    EXPECT_FALSE(avtest::nalUnits(m_receiver.copy()).empty()) << m_receiver.copy().size();
    EXPECT_FALSE(m_receiver.header().empty());
    // The stop could not wait for the held frame: the output thread sent the
    // frames the encoder still held once the receiver let go.
    EXPECT_EQ(m_receiver.received(), taken.load());
}

// An x264 call or an emission that takes several frame periods holds up the
// encoder thread, not the frame path: frames keep being taken into the
// hand-off, and all of them come out once it goes on.
TEST_F(HeldFrameTest, TheFramePathGoesOnWhileTheEncoderIsHeldUp)
{
    ASSERT_TRUE(m_engine.init(kParam));
    avtest::TestPattern pattern(320, 180);
    int fed = 0;
    const auto feedOne = [&] {
        const bool taken = m_engine.encodeFrame(pattern.render(fed), 320 * 4, KXSize {320, 180}, 1000 + 40ul * fed);
        ++fed;
        return taken;
    };
    // x264 holds the first frames back. They go in one at a time, each once
    // the one before is through, until the receiver holds the first one out
    // and with it the encoder thread, every buffer of the hand-off free. A
    // slow machine only takes longer to get there.
    while (fed < 50 && !m_receiver.isHeld()) {
        ASSERT_TRUE(feedOne());
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (!m_receiver.isHeld() && !m_engine.waitUntilEncoded(20ms))
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "frame " << fed << " neither came out nor was held";
    }
    ASSERT_TRUE(m_receiver.isHeld());

    const auto whileHeld = start([&] {
        for (int i = 0; i < avcpress::tuning::kEncodeBuffers; ++i)
            EXPECT_TRUE(feedOne());
    });
    EXPECT_EQ(whileHeld.wait_for(10s), std::future_status::ready);
    m_receiver.release();
    whileHeld.wait();
    m_engine.uninit();
    EXPECT_EQ(m_receiver.received(), fed);
}

// A picture being converted when the stop begins is refused when it is
// handed in: it is not counted as taken, its buffer is free again, and the
// stop has nothing of it to wait for.
TEST(EncodeHandOff, AFrameFilledWhileTheStopBeginsIsRefused)
{
    EncodeHandOff handOff(2);
    handOff.setAccepting(true);
    I420Frame* filling = handOff.acquire();
    ASSERT_NE(filling, nullptr);
    ASSERT_TRUE(filling->resize(16, 16));
    handOff.setAccepting(false);
    EXPECT_FALSE(handOff.publish(filling));
    EXPECT_TRUE(handOff.waitIdle(0ms));

    // Once frames are taken again, both buffers can be filled and are sent.
    handOff.setAccepting(true);
    I420Frame* first = handOff.acquire();
    I420Frame* second = handOff.acquire();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(handOff.publish(first));
    EXPECT_TRUE(handOff.publish(second));
    EXPECT_EQ(handOff.next(), first);
    EXPECT_EQ(handOff.next(), second);
}

TEST(EngineThreads, EncodingAgainstSettingsChanges)
{
    CAvcpressImpl engine;
    avtest::FrameRecorder recorder(engine);
    ASSERT_TRUE(engine.init(kParam));
    constexpr int kFrames = 200;
    constexpr int kFramesPerPhase = 40;  // well above x264's delay, so every phase puts frames out
    std::atomic<int> fed {0};
    std::atomic<int> taken {0};

    // Paced as a frame path is: the encoder thread takes the frames, so an
    // unpaced feed would mostly meet the stops.
    std::thread output([&] {
        avtest::TestPattern pattern(320, 180);
        for (int i = 0; i < kFrames; ++i, ++fed) {
            taken += engine.encodeFrame(pattern.render(i), 320 * 4, KXSize {320, 180}, 1000 + 40ul * i) ? 1 : 0;
            std::this_thread::sleep_for(2ms);
        }
    });
    int round = 0;
    int phase = 0;
    while (fed < kFrames) {
        // Cheap changes all the time...
        engine.resetEncoderParam(phase % 2 ? 30 : 25, round % 2 ? 600 : 400);
        engine.requestKeyFrame(round % 3 == 0 ? 0 : 200);
        engine.setVideoSize(320, 180);
        // ...and a reopen or a restart once a phase.
        if (fed / kFramesPerPhase != phase) {
            phase = fed / kFramesPerPhase;
            if (phase % 3 == 2) {
                engine.uninit();
                engine.init(kParam);
            }
        }
        ++round;
        std::this_thread::sleep_for(2ms);
    }
    output.join();
    engine.uninit();

    const auto frames = recorder.frames();
    EXPECT_GT(taken, kFrames * 3 / 4);
    EXPECT_GT(frames.size(), static_cast<size_t>(kFrames / 2));
    for (const avtest::RecordedFrame& f : frames) {
        EXPECT_FALSE(f.header.empty());
        EXPECT_FALSE(avtest::nalUnits(f.data).empty());
    }
}
