#include "framesender.h"

#include "logger.h"

#include <utility>

void FrameSender::sendFilled(std::array<FrameBuffer, 2>& buffers)
{
    std::array<FrameBuffer*, 2> ready {};
    size_t count = 0;
    for (FrameBuffer& buffer : buffers) {
        if (buffer.filled.load(std::memory_order_acquire))
            ready[count++] = &buffer;
    }
    if (count == 2 && ready[1]->sequence < ready[0]->sequence)
        std::swap(ready[0], ready[1]);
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
        buffer.filled.store(false, std::memory_order_release);
        return;
    }
    KxVelvane::videoFrameInfo frame;
    frame.data = buffer.pixels.data();
    frame.size = buffer.sizeBytes();
    frame.width = buffer.width;
    frame.height = buffer.height;
    frame.timestampMs = buffer.timestampMs;
    m_lastSentSequence = buffer.sequence;
    m_frameSignal.emit(frame);
    buffer.filled.store(false, std::memory_order_release);
}
