#pragma once
// The publisher's send queue, bounded by the time span it holds.
//
// When more than the span limit of a stream waits, the link is slower than
// the stream: queued non-key video frames are dropped (they cannot be decoded
// once one of them is gone) and later video is dropped until the next key
// frame. Audio, key frames and stream headers are never dropped. Each new queue also drops
// video until its first key frame, so every output starts decodable.
//
// Not locked: the owner guards it.

#include "mediapacket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PacketQueue {
public:
    PacketQueue(size_t slots, int64_t spanLimitMs);

    // Copies the packet in. False when the drop policy refused it.
    bool push(const PacketView& packet);
    // Moves the oldest item into `out` (buffers are swapped, not copied).
    bool pop(MediaPacket& out);
    void clear();

    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    const MediaPacket& at(size_t index) const { return m_slots[(m_head + index) % m_slots.size()]; }

    // The longest span a stream has queued: its newest minus its oldest
    // data stamp.
    int64_t spanMs() const;
    // Set when the span went over the limit, cleared once it fell below the
    // clear share of it.
    bool congested() const { return m_congested; }
    bool waitingForKeyFrame() const { return m_waitingForKey; }

    // Bytes the slots hold for reuse, queued or not.
    size_t heldBytes() const;

    uint32_t totalVideoFrames() const { return m_totalVideo; }
    uint32_t droppedVideoFrames() const { return m_droppedVideo; }
    uint32_t refusedPackets() const { return m_refused; }

private:
    MediaPacket& slot(size_t index) { return m_slots[(m_head + index) % m_slots.size()]; }
    void append(const PacketView& packet);
    void dropQueuedNonKeyVideo();
    void updateCongestion();

    std::vector<MediaPacket> m_slots;
    size_t m_head = 0;
    size_t m_count = 0;
    int64_t m_spanLimitMs;
    // The newest stamp of each stream queued since the queue was last empty:
    // [0] audio, [1] video.
    struct Newest {
        int64_t dtsMs = 0;
        bool known = false;
    };
    Newest m_newest[2];
    bool m_waitingForKey = true;
    bool m_congested = false;
    uint32_t m_totalVideo = 0;
    uint32_t m_droppedVideo = 0;
    uint32_t m_refused = 0;
};
