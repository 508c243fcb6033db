/*
 * Stores what the frame signal delivers and lets a test thread wait on it. onFrame runs on the
 * emitting thread, adds the frame's facts to m_seen, overwrites m_pixels, then wakes the waiters
 * and calls the hook. One mutex guards both containers, and the getters return copies, so a caller
 * can look at them while frames keep arriving.
 */
#include "frameprobe.h"

#include <chrono>

void FrameProbe::onFrame(const KxVelvane::videoFrameInfo& frame)
{
    size_t index = 0;
    {
        // The facts and the pixels change under one lock, so m_seen.back() describes m_pixels
        // whenever the lock is held.
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back({frame.width, frame.height, frame.size, frame.timestampMs});
        m_pixels.assign(frame.data, frame.data + frame.size);
        index = m_seen.size() - 1;
    }
    m_arrived.notify_all();
    // Called after the lock is released, so a hook may use count() or last() without deadlock.
    if (hook)
        hook(index);
}

bool FrameProbe::waitForFrames(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_seen.size() >= count; });
}

bool FrameProbe::waitForFrame(const std::function<bool(const Seen&, const std::vector<uint8_t>&)>& accept,
                              int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // accept runs with m_lock held, so it must not call back into the probe. It is shown only the
    // newest frame at each wake-up; an earlier one may be missed.
    return m_arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return !m_seen.empty() && accept(m_seen.back(), m_pixels); });
}

size_t FrameProbe::count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen.size();
}

std::vector<FrameProbe::Seen> FrameProbe::seen() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen;
}

std::vector<uint8_t> FrameProbe::lastPixels() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pixels;
}

FrameProbe::Seen FrameProbe::last() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen.empty() ? Seen {} : m_seen.back();
}

uint32_t rgbAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    // Rows are packed without padding: at width 1920, pixel (960, 540) starts at byte (540 * 1920
    // + 960) * 4 = 4151040. The caller keeps x and y inside the frame.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return static_cast<uint32_t>(pixels[at + 2]) << 16 | static_cast<uint32_t>(pixels[at + 1]) << 8 | pixels[at];
}
