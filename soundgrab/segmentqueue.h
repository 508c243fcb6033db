#pragma once
// A source's segment queue, oldest first: a fixed ring of segments whose
// buffers are made once, so queueing and taking allocate nothing. When full,
// the oldest segment gives way to the new one.

#include "audiosegment.h"

#include <vector>

class SegmentQueue {
public:
    // Every segment's buffer has room for floatsPerSegment floats.
    SegmentQueue(unsigned capacity, unsigned floatsPerSegment);

    bool empty() const { return m_count == 0; }
    unsigned size() const { return m_count; }
    unsigned capacity() const { return static_cast<unsigned>(m_ring.size()); }

    // 0 is the oldest.
    AudioSegment& at(unsigned index) { return m_ring[(m_head + index) % m_ring.size()]; }
    const AudioSegment& at(unsigned index) const { return m_ring[(m_head + index) % m_ring.size()]; }
    AudioSegment& front() { return at(0); }
    AudioSegment& back() { return at(m_count - 1); }

    // A segment at the back for the caller to fill (its old contents are
    // stale). droppedOldest tells whether the oldest segment had to go.
    AudioSegment& pushBack(bool* droppedOldest);
    void popFront();
    void clear();

private:
    std::vector<AudioSegment> m_ring;
    unsigned m_head = 0;
    unsigned m_count = 0;
};
