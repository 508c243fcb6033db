/*
 * Extracts the picture size and frame rate from an AVC decoder configuration record. read() checks
 * the record's header and cuts out its first SPS, which readSps() then walks field by field
 * through an RbspReader. Most fields are variable in length, so even those of no interest must be
 * read in their exact order to reach the next one. A read past the end sets a lasting failure flag
 * that readSps() tests once, after the last field, and the caller's format is written only on
 * success.
 */
#include "avcstreamformat.h"

#include <cmath>
#include <cstdint>

namespace {

// Reads the RBSP of one NAL unit: emulation prevention bytes (00 00 03)
// are skipped as the bits are read.
class RbspReader {
public:
    explicit RbspReader(std::string_view nal) : m_data(nal) {}

    bool failed() const { return m_failed; }

    // Most significant bit first. Past the end the missing bits read as 0, and failed() tells the
    // caller.
    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    uint32_t bit()
    {
        if (m_bitInByte == 0 && !loadByte()) {
            m_failed = true;
            return 0;
        }
        --m_bitInByte;
        return (m_current >> m_bitInByte) & 1u;
    }

    // Exp-Golomb codes.
    uint32_t ue()
    {
        int leadingZeros = 0;
        // At the end of the data bit() returns 0 for ever, so the test of m_failed is what ends
        // this loop. The limit of 31 zeros keeps the shift below within 32 bits.
        while (bit() == 0) {
            if (m_failed || ++leadingZeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        // For the bits 00101 there are two leading zeros, so the base is 3, the last two bits add
        // 1 and the result is 4.
        return ((1u << leadingZeros) - 1u) + bits(leadingZeros);
    }

    int32_t se()
    {
        const uint32_t code = ue();
        // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2, -2.
        return (code & 1u) ? static_cast<int32_t>((code + 1) / 2) : -static_cast<int32_t>(code / 2);
    }

private:
    bool loadByte()
    {
        if (m_pos >= m_data.size())
            return false;
        // The bytes 00 00 03 01 are read as 00 00 01. The zero count restarts at the dropped 03,
        // so that only zeros after it can make up the next such sequence.
        if (m_zeros >= 2 && static_cast<uint8_t>(m_data[m_pos]) == 3) {
            m_zeros = 0;
            if (++m_pos >= m_data.size())
                return false;
        }
        m_current = static_cast<uint8_t>(m_data[m_pos++]);
        m_zeros = m_current == 0 ? m_zeros + 1 : 0;
        m_bitInByte = 8;
        return true;
    }

    std::string_view m_data;
    size_t m_pos = 0;
    int m_zeros = 0;
    uint8_t m_current = 0;
    int m_bitInByte = 0;
    bool m_failed = false;
};

// Only for these profiles does the SPS carry the chroma format, bit depths and scaling lists. A
// wrong answer here would shift every later field.
bool hasChromaFormatFields(uint32_t profile)
{
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        return true;
    default:
        return false;
    }
}

void skipScalingList(RbspReader& reader, int size)
{
    int32_t last = 8;
    int32_t next = 8;
    for (int j = 0; j < size && !reader.failed(); ++j) {
        // The values are thrown away but have to be computed, because a result of 0 means that no
        // more deltas follow. With last = 8 and a delta of -8, next is 256 % 256 = 0 and the rest
        // of the list reads nothing.
        if (next != 0)
            next = (last + reader.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

bool readSps(std::string_view nal, AvcStreamFormat& format)
{
    // The low five bits of the first byte are the NAL unit type, and 7 is an SPS: 0x67 & 0x1F = 7.
    if (nal.empty() || (static_cast<uint8_t>(nal[0]) & 0x1F) != 7)
        return false;
    RbspReader r(nal.substr(1));
    const uint32_t profile = r.bits(8);
    r.bits(16);  // constraint flags, level
    r.ue();      // seq_parameter_set_id
    // Profiles without the field mean 4:2:0, which is format 1.
    uint32_t chromaFormat = 1;
    bool separateColourPlanes = false;
    if (hasChromaFormatFields(profile)) {
        chromaFormat = r.ue();
        if (chromaFormat == 3)
            separateColourPlanes = r.bit() != 0;
        r.ue();   // bit_depth_luma_minus8
        r.ue();   // bit_depth_chroma_minus8
        r.bit();  // qpprime_y_zero_transform_bypass_flag
        if (r.bit()) {
            // The first six lists are 4x4 with 16 entries, the others 8x8 with 64. Only 4:4:4 has
            // six of the larger kind, the rest two.
            const int lists = chromaFormat != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i) {
                if (r.bit())
                    skipScalingList(r, i < 6 ? 16 : 64);
            }
        }
    }
    r.ue();  // log2_max_frame_num_minus4
    const uint32_t pocType = r.ue();
    if (pocType == 0) {
        r.ue();
    } else if (pocType == 1) {
        r.bit();
        r.se();
        r.se();
        const uint32_t cycle = r.ue();
        // The standard allows no more than 255, and the check keeps a damaged count from running
        // the loop billions of times.
        if (cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle; ++i)
            r.se();
    }
    r.ue();   // max_num_ref_frames
    r.bit();  // gaps_in_frame_num_value_allowed_flag
    const uint32_t widthMbs = r.ue() + 1;
    const uint32_t heightMapUnits = r.ue() + 1;
    const uint32_t frameMbsOnly = r.bit();
    if (!frameMbsOnly)
        r.bit();  // mb_adaptive_frame_field_flag
    r.bit();      // direct_8x8_inference_flag
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (r.bit()) {
        cropLeft = r.ue();
        cropRight = r.ue();
        cropTop = r.ue();
        cropBottom = r.ue();
    }
    int fps = 0;
    if (r.bit()) {  // VUI: skip to the timing information
        // The 8-bit value is present only if the flag before it is set. 255 stands for an explicit
        // ratio, given in two 16-bit numbers.
        if (r.bit() && r.bits(8) == 255)
            r.bits(32);  // sar_width, sar_height
        if (r.bit())
            r.bit();
        if (r.bit()) {
            r.bits(4);
            if (r.bit())
                r.bits(24);
        }
        if (r.bit()) {
            r.ue();
            r.ue();
        }
        if (r.bit()) {
            const uint32_t unitsInTick = r.bits(32);
            const uint32_t timeScale = r.bits(32);
            // A frame lasts two ticks: 1 unit at a time scale of 60 gives 30, and 1001 at 60000
            // gives 29.97, rounded to 30. A zero unit would divide by zero and leaves fps at 0.
            if (unitsInTick != 0)
                fps = static_cast<int>(std::lround(timeScale / (2.0 * unitsInTick)));
        }
    }
    // 1024 macroblocks are 16384 pixels.
    if (r.failed() || widthMbs > 1024 || heightMapUnits > 1024)
        return false;

    const uint32_t arrayType = separateColourPlanes ? 0 : chromaFormat;
    const uint32_t cropUnitX = arrayType == 0 || arrayType == 3 ? 1 : 2;
    // Cropping counts in chroma samples, and in field pairs for interlaced streams. For 1080 lines
    // of progressive 4:2:0, 68 map units give 1088 lines, and a bottom crop of 4 units of 2 lines
    // takes off 8.
    const uint32_t cropUnitY = (arrayType == 1 ? 2 : 1) * (2 - frameMbsOnly);
    const int64_t width = int64_t(widthMbs) * 16 - int64_t(cropUnitX) * (cropLeft + cropRight);
    const int64_t height =
        int64_t(2 - frameMbsOnly) * heightMapUnits * 16 - int64_t(cropUnitY) * (cropTop + cropBottom);
    if (width <= 0 || height <= 0)
        return false;
    format.width = static_cast<int>(width);
    format.height = static_cast<int>(height);
    format.fps = fps;
    return true;
}

} // namespace

bool AvcStreamFormat::read(std::string_view record, AvcStreamFormat& format)
{
    // configurationVersion, profile, compatibility, level, length size,
    // number of SPS, then each SPS with a 16-bit length.
    if (record.size() < 8 || static_cast<uint8_t>(record[0]) != 1)
        return false;
    // The upper three bits are reserved. Only the first SPS is used, however many are announced.
    const int spsCount = static_cast<uint8_t>(record[5]) & 0x1F;
    if (spsCount < 1)
        return false;
    // Big-endian. A length of 0 passes the next check and is refused by readSps() as an empty NAL
    // unit.
    const size_t length = (size_t(uint8_t(record[6])) << 8) | uint8_t(record[7]);
    if (record.size() < 8 + length)
        return false;
    return readSps(record.substr(8, length), format);
}
