/*
 * Moves a head index and a count over a fixed ring; segments stay in place and keep their buffers.
 */
#include "segmentqueue.h"

// At least one slot, since indexes are taken modulo the ring's size.
SegmentQueue::SegmentQueue(unsigned capacity, unsigned floatsPerSegment) : m_ring(capacity ? capacity : 1)
{
    for (AudioSegment& segment : m_ring)
        segment.samples.reserve(floatsPerSegment);
}

AudioSegment& SegmentQueue::pushBack(bool* droppedOldest)
{
    const bool full = m_count == m_ring.size();
    if (full)
        popFront();
    if (droppedOldest)
        *droppedOldest = full;
    ++m_count;
    return back();
}

void SegmentQueue::popFront()
{
    if (m_count == 0)
        return;
    // With 4 slots, head 3 wraps to 0.
    m_head = static_cast<unsigned>((m_head + 1) % m_ring.size());
    --m_count;
}

void SegmentQueue::clear()
{
    m_head = 0;
    m_count = 0;
}
