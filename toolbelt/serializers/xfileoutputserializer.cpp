/*
 * Gathers writes in one heap buffer and passes them to the file in blocks. Open allocates the
 * buffer and opens the file, Serialize fills the buffer, and flushBuffer empties it when room is
 * needed, before a seek and on Close. A short write shows up only through the signal, not in a
 * return value.
 */
#include "xfileoutputserializer.h"

#include "logger.h"
#include "tuning.h"

#include <algorithm>
#include <cstring>
#include <new>

XFileOutputSerializer::XFileOutputSerializer() = default;

XFileOutputSerializer::~XFileOutputSerializer()
{
    Close();
}

int XFileOutputSerializer::Open(const std::wstring& path, uint32_t disposition, uint32_t bufferSize)
{
    Close();
    // Zero must not get through: Serialize would copy 0 bytes per pass and never end.
    const uint32_t capacity = bufferSize ? bufferSize : toolbelt::tuning::kFileWriterDefaultBufferBytes;
    m_buffer.reset(new (std::nothrow) uint8_t[capacity]);
    if (!m_buffer) {
        logError("XFileOutputSerializer::Open no memory for the buffer, bytes = %u", capacity);
        return 0;
    }
    m_capacityBytes = capacity;
    m_usedBytes = 0;
    m_totalBytes = 0;
    if (!m_file.Open(path, XFile::ModeWrite, disposition)) {
        m_buffer.reset();
        m_capacityBytes = 0;
        return 0;
    }
    return 1;
}

uint64_t XFileOutputSerializer::GetPos() const
{
    return IsOpen() ? m_file.GetPos() + m_usedBytes : 0;
}

int XFileOutputSerializer::Serialize(const void* data, uint32_t size)
{
    if (!IsOpen() || !m_buffer || (!data && size > 0))
        return 0;
    m_totalBytes += size;
    const auto* in = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // A buffer that became exactly full is written only when more arrive.
        if (m_usedBytes == m_capacityBytes)
            flushBuffer();
        // With capacity 8, 6 bytes held and 5 arriving, this pass copies 2; the next flushes and
        // copies the other 3.
        const uint32_t n = std::min(size, m_capacityBytes - m_usedBytes);
        std::memcpy(m_buffer.get() + m_usedBytes, in, n);
        m_usedBytes += n;
        in += n;
        size -= n;
    }
    return 1;
}

uint64_t XFileOutputSerializer::Seek(int64_t offset, uint32_t origin)
{
    if (!IsOpen())
        return XFile::kInvalidPos;
    // Buffered bytes belong at the old position, so they go out before it moves.
    flushBuffer();
    // The two enums number origins differently: 1 is FromCurrent here but FromBegin in XFile.
    const uint32_t fileOrigin = origin == FromBegin ? XFile::FromBegin
                                : origin == FromEnd ? XFile::FromEnd
                                                    : XFile::FromCurrent;
    return m_file.SetPos(offset, fileOrigin);
}

void XFileOutputSerializer::Close()
{
    if (IsOpen()) {
        flushBuffer();
        m_file.Close();
    }
    m_buffer.reset();
    m_usedBytes = 0;
    m_capacityBytes = 0;
}

void XFileOutputSerializer::flushBuffer()
{
    if (m_usedBytes == 0)
        return;
    const uint32_t held = m_usedBytes;
    // Reset before emit(), so a slot that flushes again does not rewrite these bytes.
    m_usedBytes = 0;
    if (m_file.Write(m_buffer.get(), held) != held)
        emit();
}
