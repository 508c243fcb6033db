#include "stampqueue.h"

StampQueue::StampQueue(unsigned capacity) : m_ring(capacity ? capacity : 1) {}

bool StampQueue::push(uint64_t stamp)
{
    bool kept = true;
    if (m_count == m_ring.size()) {
        m_head = static_cast<unsigned>((m_head + 1) % m_ring.size());
        --m_count;
        kept = false;
    }
    m_ring[(m_head + m_count) % m_ring.size()] = stamp;
    ++m_count;
    return kept;
}

bool StampQueue::pop(uint64_t& stamp)
{
    if (m_count == 0)
        return false;
    stamp = m_ring[m_head];
    m_head = static_cast<unsigned>((m_head + 1) % m_ring.size());
    --m_count;
    return true;
}

void StampQueue::clear()
{
    m_head = 0;
    m_count = 0;
}
