/*
 * Cuts a byte stream into chat frames and inflates compressed bodies. The caller appends each read
 * and then calls next() until it returns NeedMore, since one read may complete several frames.
 * Taken frames only move m_offset forward; the bytes before it are dropped later, when no complete
 * frame is left.
 */
#include "danmuframereader.h"

#include "gzip.h"
#include "protocoltuning.h"

#include "logger.h"

namespace protocol {

namespace {

constexpr qsizetype kLengthBytes = 4;
constexpr qsizetype kPrefixBytes = DanMuHeader::kSizeBytes + kLengthBytes;
// Consumed bytes are dropped from the front once they pass this much, so the
// buffer stays small without moving bytes after every frame.
constexpr qsizetype kCompactThresholdBytes = 64 * 1024;

// The cast to unsigned char matters where char is signed: a byte such as 0x80 would otherwise set
// all the higher bits of the length.
unsigned int lengthAt(const char* bytes)
{
    unsigned int value = 0;
    for (qsizetype i = 0; i < kLengthBytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

} // namespace

QByteArray makeDanMuFrame(const DanMuHeader& header, const QByteArray& body)
{
    QByteArray frame = header.toBytes();
    frame += intToBigEndianBytes(static_cast<unsigned int>(body.size()));
    frame += body;
    return frame;
}

void DanMuFrameReader::append(const QByteArray& bytes)
{
    m_buffer += bytes;
}

DanMuFrameReader::Result DanMuFrameReader::next(DanMuFrame& frame)
{
    const qsizetype available = m_buffer.size() - m_offset;
    if (available < kPrefixBytes) {
        compact();
        return Result::NeedMore;
    }
    const char* start = m_buffer.constData() + m_offset;
    const unsigned int length = lengthAt(start + DanMuHeader::kSizeBytes);
    if (length > tuning::kMaxChatFrameBytes) {
        logError("DanMuFrameReader::next frame length %u is beyond %u bytes: the stream is out of step", length,
                 tuning::kMaxChatFrameBytes);
        reset();
        return Result::Refused;
    }
    // length is bounded above, so this sum cannot overflow.
    if (available - kPrefixBytes < static_cast<qsizetype>(length)) {
        compact();
        return Result::NeedMore;
    }
    frame.header = DanMuHeader();
    frame.header.fromBytes(start, DanMuHeader::kSizeBytes);
    // Copies the bytes, so the body stays valid when the buffer is compacted or reset.
    frame.body = QByteArray(start + kPrefixBytes, static_cast<qsizetype>(length));
    frame.error.clear();
    // Moves past the frame before inflating, so an unreadable body is consumed as well and the
    // next call starts at the following frame.
    m_offset += kPrefixBytes + static_cast<qsizetype>(length);
    if (!frame.header.isCompressed())
        return Result::Frame;
    QByteArray inflated;
    switch (GZip::inflateBounded(frame.body, inflated, tuning::kMaxInflatedChatBodyBytes)) {
    case GZip::InflateStatus::Inflated:
        frame.body = inflated;
        return Result::Frame;
    case GZip::InflateStatus::TooLarge:
        frame.error = QStringLiteral("a compressed body of %1 bytes inflates beyond %2 bytes")
                          .arg(length)
                          .arg(tuning::kMaxInflatedChatBodyBytes);
        break;
    case GZip::InflateStatus::Damaged:
        frame.error = QStringLiteral("a compressed body of %1 bytes is no complete gzip stream").arg(length);
        break;
    }
    frame.body.clear();
    return Result::Unreadable;
}

void DanMuFrameReader::reset()
{
    m_buffer.clear();
    m_offset = 0;
}

// Called only when next() needs more bytes, so pointers into the buffer hold while a frame is
// being taken. Fewer than 64 KiB of consumed bytes may stay in front of a partial frame.
void DanMuFrameReader::compact()
{
    if (m_offset == m_buffer.size()) {
        m_buffer.resize(0);  // keeps the capacity for the next reads
        m_offset = 0;
    } else if (m_offset >= kCompactThresholdBytes) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
}

} // namespace protocol
