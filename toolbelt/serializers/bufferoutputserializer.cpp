/*
 * Writes bytes at a position in the caller's list, which must outlive this object. Seeking past
 * the end changes only the position; the list grows at the next non-empty write.
 */
#include "bufferoutputserializer.h"

#include "bufferseek.h"
#include "logger.h"

#include <cstring>
#include <limits>

BufferOutputSerializer::BufferOutputSerializer(List<uint8_t>& list, int append) : m_list(list), m_pos(0)
{
    if (append)
        m_pos = list.size();
    else
        list.resize(0);
}

void BufferOutputSerializer::Serialize(const void* data, uint32_t size)
{
    if (!data || size == 0)
        return;
    // Compares with the room left, since m_pos + size could wrap in 32 bits.
    if (size > std::numeric_limits<uint32_t>::max() - m_pos) {
        logError("BufferOutputSerializer::Serialize buffer would pass 4 GiB, size = %u", size);
        return;
    }
    const uint32_t end = m_pos + size;
    // A write that ends inside the list overwrites bytes and keeps its size.
    if (end > m_list.size() && !m_list.resize(end)) {
        logError("BufferOutputSerializer::Serialize out of memory, size = %u", end);
        return;
    }
    std::memcpy(m_list.data() + m_pos, data, size);
    m_pos = end;
}

uint64_t BufferOutputSerializer::Seek(int64_t offset, uint32_t origin)
{
    m_pos = toolbelt::detail::bufferSeekTarget(m_pos, m_list.size(), offset, origin,
                                               std::numeric_limits<uint32_t>::max());
    return m_pos;
}
