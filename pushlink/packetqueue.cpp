#include "packetqueue.h"

#include "pushlinktuning.h"

#include <algorithm>
#include <utility>

PacketQueue::PacketQueue(size_t slots, int64_t spanLimitMs)
    : m_slots(std::max<size_t>(slots, 2)), m_spanLimitMs(spanLimitMs)
{
}

bool PacketQueue::push(const PacketView& packet)
{
    const bool video = packet.kind == PacketKind::Video;
    if (video) {
        ++m_totalVideo;
        if (m_waitingForKey && !packet.key) {
            ++m_droppedVideo;
            return false;
        }
        if (packet.key)
            m_waitingForKey = false;
    }
    if (m_count == m_slots.size()) {
        dropQueuedNonKeyVideo();
        if (m_count == m_slots.size()) {
            // Only audio, key frames and headers left: refuse rather than
            // lose what is already queued.
            ++m_refused;
            if (video)
                ++m_droppedVideo;
            return false;
        }
    }
    append(packet);
    if (packet.kind == PacketKind::Audio || video) {
        if (!m_hasNewest || packet.dtsMs > m_newestDtsMs)
            m_newestDtsMs = packet.dtsMs;
        m_hasNewest = true;
    }
    if (spanMs() > m_spanLimitMs)
        dropQueuedNonKeyVideo();
    updateCongestion();
    return true;
}

void PacketQueue::append(const PacketView& packet)
{
    MediaPacket& target = slot(m_count);
    target.kind = packet.kind;
    target.key = packet.key;
    target.dtsMs = packet.dtsMs;
    target.ptsMs = packet.ptsMs;
    target.params = packet.params;
    target.bytes.assign(packet.data, packet.data + packet.size);
    ++m_count;
}

bool PacketQueue::pop(MediaPacket& out)
{
    if (m_count == 0)
        return false;
    std::swap(out, m_slots[m_head]);
    m_head = (m_head + 1) % m_slots.size();
    --m_count;
    if (m_count == 0) {
        m_hasNewest = false;
        // An empty queue starts again at its first slot: the few slots a
        // live keeps busy are reused, instead of every one of them in turn
        // growing to the largest packet it ever held.
        m_head = 0;
    }
    updateCongestion();
    return true;
}

size_t PacketQueue::heldBytes() const
{
    size_t bytes = 0;
    for (const MediaPacket& slot : m_slots)
        bytes += slot.bytes.capacity();
    return bytes;
}

void PacketQueue::clear()
{
    m_head = 0;
    m_count = 0;
    m_hasNewest = false;
    updateCongestion();
}

int64_t PacketQueue::spanMs() const
{
    if (!m_hasNewest)
        return 0;
    for (size_t i = 0; i < m_count; ++i) {
        const MediaPacket& packet = at(i);
        if (packet.isData())
            return std::max<int64_t>(0, m_newestDtsMs - packet.dtsMs);
    }
    return 0;
}

void PacketQueue::dropQueuedNonKeyVideo()
{
    // Compacts in place, moving buffers by swapping so their capacity stays
    // in the ring.
    size_t kept = 0;
    bool lastVideoDropped = false;
    for (size_t i = 0; i < m_count; ++i) {
        MediaPacket& packet = slot(i);
        if (packet.isDroppableVideo()) {
            ++m_droppedVideo;
            lastVideoDropped = true;
            continue;
        }
        if (packet.kind == PacketKind::Video)
            lastVideoDropped = false;
        if (kept != i)
            std::swap(slot(kept), packet);
        ++kept;
    }
    m_count = kept;
    // The next frames reference the ones just dropped.
    if (lastVideoDropped)
        m_waitingForKey = true;
}

void PacketQueue::updateCongestion()
{
    const int64_t span = spanMs();
    if (span > m_spanLimitMs)
        m_congested = true;
    else if (span * 100 < m_spanLimitMs * pushlink::tuning::kCongestionClearPercent)
        m_congested = false;
}
