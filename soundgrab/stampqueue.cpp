/*
 * Keeps the stamps in a ring as a head index and a count; the place to write is worked out from
 * both. A successful pop arms the drop warning again.
 */
#include "stampqueue.h"

#include "logger.h"

#include <cinttypes>

// At least one slot, because the indices are taken modulo the ring's size.
StampQueue::StampQueue(unsigned capacity, const char* name) : m_ring(capacity ? capacity : 1), m_name(name) {}

bool StampQueue::push(uint64_t stamp)
{
    bool kept = true;
    if (m_count == m_ring.size()) {
        if (!m_dropLogged) {
            m_dropLogged = true;
            logWarning("StampQueue::push %s: the queue holds %zu stamps, the oldest (%" PRIu64 " ms) is dropped",
                       m_name, m_ring.size(), m_ring[m_head]);
        }
        m_head = static_cast<unsigned>((m_head + 1) % m_ring.size());
        --m_count;
        kept = false;
    }
    // With 4 slots, head 3 and count 2 this is slot 1.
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
    m_dropLogged = false;
    return true;
}

void StampQueue::clear()
{
    m_head = 0;
    m_count = 0;
    m_dropLogged = false;
}
