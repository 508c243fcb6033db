#include "framebuffer.h"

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
    filled.store(false, std::memory_order_release);
}
