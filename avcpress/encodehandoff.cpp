/*
 * Passes picture buffers between two threads: acquire marks a free one Filling, publish queues its
 * index as Waiting, next marks the oldest Encoding, and release frees it. The states, the queue
 * and the two flags change only under m_lock. The pixels are written and read outside it, since a
 * buffer in Filling or Encoding belongs to one thread. Nothing is accepted until
 * setAccepting(true), and shutdown cannot be undone.
 */
#include "encodehandoff.h"

#include "avcpressmodule.h"

#include <algorithm>
#include <new>

bool I420Frame::resize(int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    const size_t lumaBytes = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight);
    const int chromaWidth = (newWidth + 1) / 2;
    // A 5x3 picture takes 15 luma bytes and two chroma planes of 3x2, 27 bytes in all.
    const size_t chromaBytes = static_cast<size_t>(chromaWidth) * static_cast<size_t>((newHeight + 1) / 2);
    if (newWidth != width || newHeight != height) {
        try {
            storage.resize(lumaBytes + 2 * chromaBytes);
        } catch (const std::bad_alloc&) {
            storage.clear();
            // Zero never equals a valid size, so the next call allocates again instead of reusing
            // the emptied storage.
            width = height = 0;
            return false;
        }
        width = newWidth;
        height = newHeight;
    }
    planes[0] = storage.data();
    planes[1] = planes[0] + lumaBytes;
    planes[2] = planes[1] + chromaBytes;
    strides[0] = newWidth;
    strides[1] = strides[2] = chromaWidth;
    return true;
}

EncodeHandOff::EncodeHandOff(size_t bufferCount) : m_frames(bufferCount), m_states(bufferCount, State::Free)
{
    m_waiting.reserve(bufferCount);
}

size_t EncodeHandOff::indexOf(const I420Frame* frame) const
{
    return static_cast<size_t>(frame - m_frames.data());
}

void EncodeHandOff::freeLocked(size_t index)
{
    m_states[index] = State::Free;
    m_frames[index].module.reset();
}

bool EncodeHandOff::idleLocked() const
{
    // A buffer being filled does not count, so waitIdle can succeed during a conversion; publish
    // then refuses that frame if accepting has ended.
    return std::none_of(m_states.begin(), m_states.end(),
                        [](State state) { return state == State::Waiting || state == State::Encoding; });
}

I420Frame* EncodeHandOff::acquire()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        if (!m_accepting || m_shutDown)
            return nullptr;
        const auto free = std::find(m_states.begin(), m_states.end(), State::Free);
        if (free != m_states.end()) {
            *free = State::Filling;
            return &m_frames[static_cast<size_t>(free - m_states.begin())];
        }
        m_changed.wait(guard);
    }
}

bool EncodeHandOff::publish(I420Frame* frame)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const size_t index = indexOf(frame);
        if (!m_accepting || m_shutDown) {
            // Refused while it was being filled: the stop has begun.
            freeLocked(index);
        } else {
            m_states[index] = State::Waiting;
            m_waiting.push_back(index);
            queued = true;
        }
    }
    // acquire, next and waitIdle all sleep on this one condition, so waking a single thread could
    // pick one that cannot go on.
    m_changed.notify_all();
    return queued;
}

I420Frame* EncodeHandOff::next()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_shutDown || !m_waiting.empty(); });
    // Shutdown wins over the queue: frames still waiting are not handed out.
    if (m_shutDown)
        return nullptr;
    const size_t index = m_waiting.front();
    m_waiting.erase(m_waiting.begin());
    // The frame leaves the queue and becomes Encoding under one lock, so waitIdle cannot see it as
    // gone in between.
    m_states[index] = State::Encoding;
    return &m_frames[index];
}

void EncodeHandOff::release(I420Frame* frame)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        freeLocked(indexOf(frame));
    }
    m_changed.notify_all();
}

void EncodeHandOff::setAccepting(bool accepting)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_accepting = accepting;
    }
    m_changed.notify_all();
}

bool EncodeHandOff::waitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, limit, [this] { return idleLocked(); });
}

bool EncodeHandOff::anyWaitingFor(const AvcpressModule* module)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [&](size_t index) { return m_frames[index].module.get() == module; });
}

void EncodeHandOff::shutdown()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_shutDown = true;
    }
    m_changed.notify_all();
}
