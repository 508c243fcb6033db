#pragma once
// The send thread's side of the hand-over: lends each filled buffer to the
// frame signal and frees it, unless a receiver kept the frame. The filled
// buffers are looked at one after the other while the capture thread goes on
// copying, so one look can miss an older frame that is completed just after
// its buffer was looked at and then see a newer one. The sender therefore
// remembers the last frame it sent and frees any frame that is not newer
// unsent: frames never go out twice nor out of order, at the cost of a frame
// dropped (and counted) in that rare case.

#include "framebuffer.h"
#include "iscreengrab.h"
#include "screengrabtuning.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class FrameSender {
public:
    using FrameSignal = xsignals::signal<void(const KxVelvane::videoFrameInfo&)>;
    using Buffers = std::array<std::shared_ptr<FrameBuffer>, screengrab::tuning::kCaptureBuffers>;

    // `dropped` counts the frames freed without going out.
    FrameSender(FrameSignal& frameSignal, std::atomic<uint64_t>& dropped)
        : m_frameSignal(frameSignal), m_dropped(dropped)
    {
    }

    // A new capture numbers its frames from 1 again. Call it before the send
    // thread starts.
    void restart() { m_lastSentSequence = 0; }

    // Emits the frames filled now, the older first; a frame older than one
    // already sent is freed without going out.
    void sendFilled(const Buffers& buffers);

    uint64_t lastSentSequence() const { return m_lastSentSequence; }

private:
    void send(FrameBuffer& buffer);

    FrameSignal& m_frameSignal;
    std::atomic<uint64_t>& m_dropped;
    uint64_t m_lastSentSequence = 0;
};
