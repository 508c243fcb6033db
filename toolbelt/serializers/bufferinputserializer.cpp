/*
 * Copies values out of a caller's memory block, which must outlive the reader. Reading and seeking
 * share m_pos and keep it at or below m_size.
 */
#include "bufferinputserializer.h"

#include "bufferseek.h"

#include <cstring>

BufferInputSerializer::BufferInputSerializer(const void* data, uint32_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0)
{
}

BufferInputSerializer::BufferInputSerializer(const List<uint8_t>& list)
    : m_data(list.data()), m_size(list.size())
{
}

void BufferInputSerializer::Serialize(const void*, uint32_t) {}

int BufferInputSerializer::Serialize(void* out, uint32_t size)
{
    // The subtraction can't wrap because m_pos never passes m_size. At position 8 of 10, a size of
    // 3 fails.
    if (!out || size > m_size - m_pos)
        return 0;
    std::memcpy(out, m_data + m_pos, size);
    m_pos += size;
    return 1;
}

uint64_t BufferInputSerializer::Seek(int64_t offset, uint32_t origin)
{
    m_pos = toolbelt::detail::bufferSeekTarget(m_pos, m_size, offset, origin, m_size);
    return m_pos;
}
