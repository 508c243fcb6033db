#include "jpegend.h"

#include "scenemixtuning.h"

#include <QIODevice>

#include <cstring>
#include <vector>

namespace {

constexpr int kMarkerByte = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
constexpr int kFirstRestart = 0xD0;
constexpr int kLastRestart = 0xD7;
constexpr int kTemporary = 0x01;  // TEM, without a length
constexpr int kStuffed = 0x00;    // a data byte 0xFF inside a scan

// The device read forwards through a buffer of its own; a skip past the
// buffer seeks.
class ForwardReader {
public:
    explicit ForwardReader(QIODevice& device)
        : m_device(device), m_buffer(scenemix::tuning::kJpegScanChunkBytes), m_offset(device.pos())
    {
    }

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (m_at == m_length && !fill())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_at++]);
    }
    // Past `count` bytes; false when the file ends first.
    bool skip(qint64 count)
    {
        const qint64 buffered = qint64(m_length - m_at);
        if (count <= buffered) {
            m_at += size_t(count);
            return true;
        }
        const qint64 target = m_offset + qint64(m_length) + (count - buffered);
        m_at = m_length = 0;
        if (target > m_device.size() || !m_device.seek(target))
            return false;
        m_offset = target;
        return true;
    }
    // Past the bytes before the next 0xFF, which next() then gives; false
    // when the file ends first.
    bool toNextMarkerByte()
    {
        for (;;) {
            const void* found = std::memchr(m_buffer.data() + m_at, kMarkerByte, m_length - m_at);
            if (found) {
                m_at = size_t(static_cast<const char*>(found) - m_buffer.data());
                return true;
            }
            m_at = m_length;
            if (!fill())
                return false;
        }
    }

private:
    bool fill()
    {
        m_offset += qint64(m_length);
        m_at = m_length = 0;
        const qint64 read = m_device.read(m_buffer.data(), qint64(m_buffer.size()));
        if (read <= 0)
            return false;
        m_length = size_t(read);
        return true;
    }

    QIODevice& m_device;
    std::vector<char> m_buffer;
    qint64 m_offset;  // of the buffer's first byte in the file
    size_t m_at = 0;
    size_t m_length = 0;
};

// A segment's two length bytes, the length counting themselves.
bool skipSegment(ForwardReader& reader)
{
    const int high = reader.next();
    const int low = reader.next();
    if (high < 0 || low < 0)
        return false;
    const int length = high << 8 | low;
    return length >= 2 && reader.skip(length - 2);
}

// The marker that ends the entropy-coded data at the reader: 0xFF 0x00 is
// a data byte, a restart marker stays inside the scan, and any count of
// 0xFF may stand before a marker. -1 when the file ends first.
int markerAfterScan(ForwardReader& reader)
{
    for (;;) {
        if (!reader.toNextMarkerByte())
            return -1;
        reader.next();
        int code = reader.next();
        while (code == kMarkerByte)
            code = reader.next();
        if (code < 0)
            return -1;
        if (code != kStuffed && (code < kFirstRestart || code > kLastRestart))
            return code;
    }
}

// The code of the marker at the reader, any fill bytes before it skipped;
// -1 when no marker stands there.
int nextMarker(ForwardReader& reader)
{
    if (reader.next() != kMarkerByte)
        return -1;
    int code = reader.next();
    while (code == kMarkerByte)
        code = reader.next();
    return code;
}

bool walk(ForwardReader& reader)
{
    if (reader.next() != kMarkerByte || reader.next() != kStartOfImage)
        return false;
    // Every step reads at least one byte, so the walk ends with the file.
    int code = nextMarker(reader);
    while (code >= 0) {
        if (code == kEndOfImage)
            return true;
        if (code == kTemporary || (code >= kFirstRestart && code <= kLastRestart)) {
            code = nextMarker(reader);
            continue;
        }
        if (!skipSegment(reader))
            return false;
        code = code == kStartOfScan ? markerAfterScan(reader) : nextMarker(reader);
    }
    return false;
}

} // namespace

bool jpegHasItsEnd(QIODevice& device)
{
    const qint64 start = device.pos();
    ForwardReader reader(device);
    const bool whole = walk(reader);
    device.seek(start);
    return whole;
}
