#pragma once
// A receiver of the frame signal, on the send thread: it notes every frame
// and keeps a copy of the latest pixels.

#include "iscreengrab.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class FrameProbe : public sigslot::has_slots {
public:
    struct Seen {
        int32_t width = 0;
        int32_t height = 0;
        uint32_t size = 0;
        uint64_t stampMs = 0;
    };

    ~FrameProbe() override { disconnect_all(); }

    void onFrame(const KxVelvane::videoFrameInfo& frame);

    // Waits until `count` frames have arrived in all; false after timeoutMs.
    bool waitForFrames(size_t count, int timeoutMs = 5000);
    // Waits for a frame that `accept` takes (it sees the frame's facts and
    // its pixels); false after timeoutMs.
    bool waitForFrame(const std::function<bool(const Seen&, const std::vector<uint8_t>&)>& accept,
                      int timeoutMs = 5000);

    size_t count() const;
    std::vector<Seen> seen() const;
    std::vector<uint8_t> lastPixels() const;
    Seen last() const;

    // Runs inside the signal call after the frame was noted, with its index.
    std::function<void(size_t index)> hook;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<Seen> m_seen;
    std::vector<uint8_t> m_pixels;
};

// 0xRRGGBB of pixel (x, y) of a B, G, R, X frame `width` pixels wide.
uint32_t rgbAt(const std::vector<uint8_t>& pixels, int width, int x, int y);
