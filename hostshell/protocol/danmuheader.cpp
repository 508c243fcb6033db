/*
 * Packs the header fields into two bytes and unpacks them with the same shifts and masks, so both
 * directions must change together. The integer helpers do the same for the length that follows the
 * header.
 */
#include "danmuheader.h"

namespace {

constexpr unsigned kVersionShift = 6;
constexpr unsigned kTypeMask = 0x3F;
constexpr unsigned kFlagBit = 0x80;
constexpr unsigned kCompressedBit = 0x40;
constexpr unsigned kReservedShift = 4;
constexpr unsigned kReservedMask = 0x3;

} // namespace

DanMuHeader::DanMuHeader(const QByteArray& bytes)
{
    fromBytes(bytes);
}

QByteArray DanMuHeader::toBytes() const
{
    const auto v = static_cast<unsigned>(version);
    const auto t = static_cast<unsigned>(type);
    const auto r = static_cast<unsigned>(reserved);
    QByteArray bytes(kSizeBytes, '\0');
    // Version 3 with type 5 gives 0xC5. Values too wide for their bits are cut, not refused:
    // version 5 goes out as 1.
    bytes[0] = static_cast<char>(((v << kVersionShift) & 0xFF) | (t & kTypeMask));
    bytes[1] = static_cast<char>(((r & kReservedMask) << kReservedShift) | (compressed ? kCompressedBit : 0)
                                 | (flag ? kFlagBit : 0));
    return bytes;
}

void DanMuHeader::fromBytes(const QByteArray& bytes)
{
    fromBytes(bytes.constData(), static_cast<int>(bytes.size()));
}

void DanMuHeader::fromBytes(const char* bytes, int length)
{
    if (!bytes || length < kSizeBytes)
        return;
    // Unsigned, because shifting a negative char right would give a negative version for 0xC5.
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    version = b0 >> kVersionShift;
    type = b0 & kTypeMask;
    flag = (b1 & kFlagBit) != 0;
    compressed = (b1 & kCompressedBit) != 0;
    // The mask drops the flag and compressed bits, which the shift leaves above the reserved ones.
    reserved = (b1 >> kReservedShift) & kReservedMask;
}

QByteArray intToBigEndianBytes(unsigned int value)
{
    QByteArray bytes(4, '\0');
    // The shifts run 24, 16, 8, 0, so 300 becomes 00 00 01 2C.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

unsigned int bigEndianBytesToInt(const QByteArray& bytes)
{
    // A caller can't tell this 0 from an encoded 0.
    if (bytes.size() < 4)
        return 0;
    unsigned int value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}
