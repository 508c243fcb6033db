#pragma once
// The 2-byte header of a chat frame:
//   byte 0: version (bits 7-6), type (bits 5-0)
//   byte 1: flag (bit 7), compressed (bit 6), reserved (bits 5-4), zero (3-0)

#include <QByteArray>

class DanMuHeader {
public:
    static constexpr int kSizeBytes = 2;

    DanMuHeader() = default;
    // The defaults, then fromBytes().
    explicit DanMuHeader(const QByteArray& bytes);

    QByteArray toBytes() const;
    // Reads the first two bytes; with fewer nothing changes.
    void fromBytes(const QByteArray& bytes);
    void fromBytes(const char* bytes, int length);

    bool isCompressed() const { return compressed; }

    int version = 3;
    int type = 0;
    int reserved = 0;
    bool flag = false;
    bool compressed = false;
};

// 4 bytes, most significant first.
QByteArray intToBigEndianBytes(unsigned int value);
// The first 4 bytes, most significant first; 0 for fewer than 4.
unsigned int bigEndianBytesToInt(const QByteArray& bytes);
