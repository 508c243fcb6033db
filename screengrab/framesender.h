#pragma once
// The send thread's side of the hand-over: lends each filled buffer to the
// frame signal and frees it. The two filled flags are read one after the
// other while the capture thread goes on copying, so one look can miss an
// older frame that is completed just after its flag was read and then see a
// newer one. The sender therefore remembers the last frame it sent and frees
// any frame that is not newer unsent: frames never go out twice nor out of
// order, at the cost of a frame dropped in that rare case.

#include "framebuffer.h"
#include "iscreengrab.h"

#include <array>
#include <cstdint>

class FrameSender {
public:
    using FrameSignal = xsignals::signal<void(const KxVelvane::videoFrameInfo&)>;

    explicit FrameSender(FrameSignal& frameSignal) : m_frameSignal(frameSignal) {}

    // A new capture numbers its frames from 1 again. Call it before the send
    // thread starts.
    void restart() { m_lastSentSequence = 0; }

    // Emits the buffers filled now, the older first, and frees them; a frame
    // older than one already sent is freed without going out.
    void sendFilled(std::array<FrameBuffer, 2>& buffers);

    uint64_t lastSentSequence() const { return m_lastSentSequence; }

private:
    void send(FrameBuffer& buffer);

    FrameSignal& m_frameSignal;
    uint64_t m_lastSentSequence = 0;
};
