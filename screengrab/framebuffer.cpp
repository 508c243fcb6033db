#include "framebuffer.h"

#include <utility>

void FrameBuffer::beginLending()
{
    m_lending = true;
    m_keptInCall = false;
}

bool FrameBuffer::endLending()
{
    m_lending = false;
    return m_keptInCall;
}

bool FrameBuffer::keep()
{
    if (!m_lending || m_keptInCall)
        return false;
    // Only a buffer that the capture shares can outlive it.
    m_keptAlive = weak_from_this().lock();
    if (!m_keptAlive)
        return false;
    m_keptInCall = true;
    m_state.store(State::Kept, std::memory_order_release);
    return true;
}

void FrameBuffer::giveBack()
{
    // Taken out before the buffer is free: from then on the capture thread
    // may copy into it, and the send thread lend and keep it again.
    const std::shared_ptr<FrameBuffer> self = std::move(m_keptAlive);
    m_state.store(State::Free, std::memory_order_release);
}

bool FrameBuffer::resize(int32_t w, int32_t h)
{
    const size_t needed = static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
    if (pixels.size() < needed && !pixels.create(needed)) {
        width = height = 0;
        return false;
    }
    width = w;
    height = h;
    return true;
}

void FrameBuffer::free()
{
    pixels.reset();
    width = height = 0;
    timestampMs = sequence = 0;
    m_state.store(State::Free, std::memory_order_release);
}
