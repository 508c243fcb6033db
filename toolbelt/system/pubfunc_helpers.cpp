/*
 * Holds stateless helpers that pick a bitrate from a measured speed, compare floats, turn bytes
 * into hexadecimal text and write a picture to disk as a BMP file. The picture writer fills its
 * headers through the little-endian put functions, then passes headers and pixels as one string to
 * an atomic write.
 */
#include "pubfunc.h"

#include "atomicfile.h"
#include "logger.h"
#include "unicode.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Upload speed thresholds in KiB/s and the bitrate each allows, fastest first.
struct BitrateStep {
    unsigned int minSpeedKiBps;
    unsigned int bitrateKbps;
};
// The lookup takes the first step that the speed reaches, so the order must stay descending. A
// speed of 150 fails 250 and 200, reaches 135 and gives 1000; 109 reaches none and gives the
// slowest rate, 500.
constexpr BitrateStep kBitrateSteps[] = {{250, 2000}, {200, 1600}, {135, 1000}, {110, 800}};
constexpr unsigned int kSlowestBitrateKbps = 500;

constexpr float kEqualTolerance = 0.0001f;

constexpr uint32_t kBmpHeadersBytes = 14 + 40;

void putLe16(unsigned char* at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void putLe32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

unsigned int pubfunc::getRecommendBitrate(unsigned int speedKiBps)
{
    for (const BitrateStep& step : kBitrateSteps) {
        if (speedKiBps >= step.minSpeedKiBps)
            return step.bitrateKbps;
    }
    return kSlowestBitrateKbps;
}

bool pubfunc::isLittleEndian()
{
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
}

// The tolerance is absolute: 1.0 and 1.00005 match, 1.0 and 1.001 do not. NaN matches nothing,
// itself included.
bool pubfunc::isEqualValue(float a, float b)
{
    return std::fabs(a - b) < kEqualTolerance;
}

std::string pubfunc::getHashString(const char* bytes, int length)
{
    static const char kDigits[] = "0123456789abcdef";
    if (!bytes || length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) * 2, '0');
    for (int i = 0; i < length; ++i) {
        // Where char is signed, a byte such as 0xFF would be negative without this cast and would
        // index before the digit table.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0x0F];
    }
    return text;
}

bool pubfunc::saveAsBMP(const char* pixels, unsigned int size, int width, int height, int bitCount,
                        const wchar_t* path)
{
    // The size limit keeps the total length within its 32-bit field, and INT_MIN is refused
    // because it cannot be negated below. Null pixels pass only with size 0, which writes the
    // headers alone.
    if (!path || (!pixels && size > 0) || size > UINT32_MAX - kBmpHeadersBytes || height == INT_MIN ||
        bitCount < 0 || bitCount > UINT16_MAX)
        return false;

    unsigned char headers[kBmpHeadersBytes] = {};
    // File header.
    headers[0] = 'B';
    headers[1] = 'M';
    putLe32(headers + 2, size + kBmpHeadersBytes);
    putLe32(headers + 10, kBmpHeadersBytes);
    // Information header; a negative height means the rows run top-down.
    putLe32(headers + 14, 40);
    putLe32(headers + 18, static_cast<uint32_t>(width));
    putLe32(headers + 22, static_cast<uint32_t>(-height));
    putLe16(headers + 26, 1);
    putLe16(headers + 28, static_cast<uint16_t>(bitCount));

    const std::string file = kxplat::wideToUtf8(path);
    // The whole picture replaces the file: a shorter one keeps no tail of an
    // older, larger one, and a link at the name is replaced, not written through.
    std::string content(reinterpret_cast<const char*>(headers), sizeof headers);
    // The explicit lengths keep zero bytes in the headers and pixels from ending the string early.
    content.append(pixels ? pixels : "", size);
    const kxplat::AtomicWriteStatus status = kxplat::writeFileAtomically(file, content);
    if (!kxplat::isWritten(status)) {
        logError("pubfunc::saveAsBMP path = %s: %s, error = %s", file.c_str(), kxplat::atomicWriteStatusText(status),
                 std::strerror(errno));
        return false;
    }
    return true;
}
