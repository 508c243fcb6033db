/*
 * Feeds drawn pictures to an encoder at a steady pace and times each one from hand-in to output.
 * The recorder joins the two ends by time stamp: handedIn() stores the moment under the frame's
 * pts, and onFrame() looks it up when the encoder signals that frame. Counting is switched on
 * after the warm-up and off before the encoder is shut down.
 */
#include "encoderdelay.h"

#include "cavcpressimpl.h"
#include "percentile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The encoder settles (first key frame, rate control) before it is measured.
constexpr int kWarmUpFrames = 30;

class DelayRecorder : public sigslot::has_slots {
public:
    void handedIn(unsigned pts)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_handedIn[pts] = Clock::now();
    }
    void onFrame(const std::string&, unsigned char*, unsigned int, unsigned int pts, unsigned int, bool, int)
    {
        // The clock is read before the lock is taken, so that waiting for the lock does not add to
        // the delay.
        const auto now = Clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        const auto in = m_handedIn.find(pts);
        // Counting is judged when a frame comes out, so one handed in during the warm-up still
        // counts if it leaves later.
        if (in != m_handedIn.end() && m_counting)
            m_delaysMs.push_back(std::chrono::duration<double, std::milli>(now - in->second).count());
    }
    void startCounting()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_counting = true;
    }
    // The frames that come out at the stop waited for it, not for the encoder.
    std::vector<double> delaysBeforeStop()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_counting = false;
        return m_delaysMs;
    }

private:
    // Guards the three members below, so that the signal may arrive on another thread than the
    // feeding loop.
    std::mutex m_lock;
    std::map<unsigned, Clock::time_point> m_handedIn;
    std::vector<double> m_delaysMs;
    bool m_counting = false;
};

// A picture with detail and motion, so that x264 works as on a desktop.
void drawFrame(std::vector<uint8_t>& frame, const std::vector<uint8_t>& background, int width, int height,
               int index)
{
    std::memcpy(frame.data(), background.data(), frame.size());
    const int side = height / 6;
    // The square moves 13 pixels a frame and wraps before its right edge leaves the picture. At
    // 1280x720 the side is 120 and the wrap is at 1160, so frame 90 is at 1170 % 1160 = 10. The
    // width must be greater than the side.
    const int left = (index * 13) % (width - side);
    for (int y = height / 3; y < height / 3 + side; ++y)
        std::memset(&frame[(size_t(y) * width + size_t(left)) * 4], 0xE0, size_t(side) * 4);
}

} // namespace

EncoderDelay measureEncoderDelay(int width, int height, int fps, int bitrateKbps, int seconds)
{
    EncoderDelay result;
    CAvcpressImpl engine;
    DelayRecorder recorder;
    engine.sigEncodedFrame.connect(&recorder, &DelayRecorder::onFrame);
    // A failed init returns the default result, whose frame count is 0.
    if (!engine.init({width, height, fps, bitrateKbps, false}))
        return result;
    std::vector<uint8_t> background(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &background[(size_t(y) * width + size_t(x)) * 4];
            pixel[0] = uint8_t((x * 3 + y) & 0xFF);
            pixel[1] = uint8_t(((x / 16 + y / 16) % 2) * 100 + (y & 0x3F));
            pixel[2] = uint8_t((x ^ y) & 0xFF);
            pixel[3] = 0xFF;
        }
    }
    std::vector<uint8_t> frame(background.size());
    const KxVelvane::KXSize size{float(width), float(height)};
    const auto period = std::chrono::microseconds(1000000 / fps);
    const auto start = Clock::now();
    const int frames = seconds * fps;
    for (int i = 0; i < frames; ++i) {
        drawFrame(frame, background, width, height, i);
        // Each deadline is counted from the common start, so one late frame does not shift all
        // those after it.
        std::this_thread::sleep_until(start + period * i);
        // A run of 30 frames or fewer never gets here: one second at 30 fps ends at i = 29 and
        // measures nothing.
        if (i == kWarmUpFrames)
            recorder.startCounting();
        // Milliseconds from 1000 on: at 30 fps 1000, 1033, 1066, 1100. The value is also the
        // recorder's key, so it must differ from frame to frame, which holds up to 1000 fps.
        const unsigned pts = 1000u + unsigned(i * 1000 / fps);
        // Has to come before encodeFrame(), since a frame signalled during that call would
        // otherwise find no entry.
        recorder.handedIn(pts);
        engine.encodeFrame(frame.data(), unsigned(width * 4), size, pts);
    }
    const std::vector<double> delays = recorder.delaysBeforeStop();
    engine.uninit();
    result.frames = int(delays.size());
    result.medianMs = percentile(delays, 0.5);
    result.p95Ms = percentile(delays, 0.95);
    return result;
}
