#include "framesender.h"

#include "logger.h"

#include <utility>

void FrameSender::sendFilled(const Buffers& buffers)
{
    std::array<FrameBuffer*, screengrab::tuning::kCaptureBuffers> ready {};
    size_t count = 0;
    for (const std::shared_ptr<FrameBuffer>& buffer : buffers) {
        if (buffer && buffer->state() == FrameBuffer::State::Filled)
            ready[count++] = buffer.get();
    }
    // The older first: an insertion sort of a handful.
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = i; j > 0 && ready[j]->sequence < ready[j - 1]->sequence; --j)
            std::swap(ready[j], ready[j - 1]);
    }
    for (size_t i = 0; i < count; ++i)
        send(*ready[i]);
}

void FrameSender::send(FrameBuffer& buffer)
{
    if (buffer.sequence <= m_lastSentSequence) {
        // Completed while the previous look passed it by; a newer frame has
        // gone out since.
        logWarning("DesktopCapture::innerSendThread frame %llu dropped, frame %llu went out before it",
                   static_cast<unsigned long long>(buffer.sequence),
                   static_cast<unsigned long long>(m_lastSentSequence));
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        buffer.markFree();
        return;
    }
    KxVelvane::videoFrameInfo frame;
    frame.data = buffer.pixels.data();
    frame.size = buffer.sizeBytes();
    frame.width = buffer.width;
    frame.height = buffer.height;
    frame.timestampMs = buffer.timestampMs;
    frame.lease = &buffer;
    m_lastSentSequence = buffer.sequence;
    buffer.beginLending();
    m_frameSignal.emit(frame);
    // A kept frame is the receiver's now: it frees the buffer itself.
    if (!buffer.endLending())
        buffer.markFree();
}
