// NAL packing and the stream header builder, on hand-made NAL units.

#include "avcconfigrecord.h"
#include "framerecorder.h"
#include "nalpacker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A NAL unit as x264 hands it out: start code, header byte, body.
struct SourceNal {
    Bytes payload;
    int refIdc;
    int type;
};

SourceNal nal(int type, int refIdc, Bytes body = {0xAA, 0xBB}, Bytes startCode = {0, 0, 0, 1})
{
    Bytes payload = startCode;
    // The header byte holds refIdc in bits 5 and 6 and the type in the low five: type 5 with
    // refIdc 3 gives 0x65.
    payload.push_back(static_cast<uint8_t>((refIdc << 5) | type));
    payload.insert(payload.end(), body.begin(), body.end());
    return {payload, refIdc, type};
}

struct Packed {
    std::string bytes;
    PackedNals result;
};

// The x264 structs borrow the payloads in sources, which must therefore stay alive and unchanged
// until packing is done. A capacity of 0 means the size the packer itself asks for.
Packed pack(std::vector<SourceNal>& sources, size_t capacity = 0)
{
    std::vector<x264_nal_t> nals(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        nals[i] = {};
        nals[i].i_ref_idc = sources[i].refIdc;
        nals[i].i_type = sources[i].type;
        nals[i].i_payload = static_cast<int>(sources[i].payload.size());
        nals[i].p_payload = sources[i].payload.data();
    }
    const int count = static_cast<int>(nals.size());
    if (capacity == 0)
        capacity = NalPacker::capacityNeeded(nals.data(), count);
    std::vector<uint8_t> out(capacity);
    Packed packed;
    packed.result = NalPacker::pack(nals.data(), count, out.data(), out.size());
    // Takes just the bytes written. An unused zero tail would read as a zero length and make
    // nalUnits() reject everything.
    packed.bytes.assign(reinterpret_cast<const char*>(out.data()), packed.result.sizeBytes);
    return packed;
}

} // namespace

TEST(NalPacking, KeepsWhatThePublisherWants)
{
    // Both SEI bodies travel in NAL type 6, so the packer has to tell them apart by the first body
    // byte, the SEI payload type.
    const Bytes seiVersion = {5 /* user data unregistered */, 0x10, 0x20};
    const Bytes seiRecovery = {6 /* recovery point */, 0x01, 0x80};
    struct Case {
        const char* name;
        std::vector<SourceNal> input;
        std::vector<int> expectedTypes;
        bool keyFrame;
        // Expected priority is the highest refIdc among the units kept. In the last case the
        // skipped unit has refIdc 2, yet the result is 1.
        int priority;
    } cases[] = {
        {"parameter sets and version SEI dropped",
         {nal(7, 3), nal(8, 3), nal(6, 0, seiVersion), nal(5, 3)}, {5}, true, 3},
        {"other SEI kept", {nal(6, 0, seiRecovery), nal(1, 2)}, {6, 1}, false, 2},
        {"filler kept", {nal(1, 2), nal(12, 0, {0xFF, 0xFF, 0x80})}, {1, 12}, false, 2},
        {"delimiter dropped, disposable B slice", {nal(9, 0), nal(1, 0)}, {1}, false, 0},
        {"three-byte start codes", {nal(5, 3, {0x11}, {0, 0, 1}), nal(5, 3, {0x22}, {0, 0, 1})}, {5, 5}, true, 3},
        {"payload without start code skipped", {nal(1, 2, {0x33}, {0x12, 0x34}), nal(1, 1)}, {1}, false, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Packed packed = pack(c.input);
        EXPECT_EQ(avtest::nalTypes(packed.bytes), c.expectedTypes);
        EXPECT_EQ(packed.result.keyFrame, c.keyFrame);
        EXPECT_EQ(packed.result.priority, c.priority);
    }
}

TEST(NalPacking, UnitsAreLengthPrefixedWithoutStartCode)
{
    std::vector<SourceNal> input = {nal(5, 3, {0x01, 0x02, 0x03}), nal(12, 0, {0xFF, 0x80}, {0, 0, 1})};
    const Packed packed = pack(input);
    // Each length counts the header byte and body but not the start code: 1 + 3 = 4, then 1 + 2 =
    // 3. The total of 15 is passed explicitly because the literal contains zero bytes.
    const std::string expected("\x00\x00\x00\x04\x65\x01\x02\x03"
                               "\x00\x00\x00\x03\x0C\xFF\x80",
                               15);
    EXPECT_EQ(packed.bytes, expected);
}

TEST(NalPacking, NeverWritesPastTheBuffer)
{
    // Each unit needs 4 + 101 = 105 bytes. A capacity of 155 leaves 50 after the first, so the
    // second must be left out whole, not cut short.
    std::vector<SourceNal> input = {nal(5, 3, Bytes(100, 0x11)), nal(1, 2, Bytes(100, 0x22))};
    // Room for the first unit and its length only.
    const Packed packed = pack(input, 4 + 101 + 50);
    EXPECT_EQ(avtest::nalTypes(packed.bytes), std::vector<int>{5});
    EXPECT_EQ(packed.result.sizeBytes, 105u);
}

TEST(AvcConfigRecord, LayoutFollowsTheSequenceParameterSet)
{
    const Bytes sps = {0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9};
    const Bytes pps = {0x68, 0xEB, 0xE3, 0xCB};
    const std::string record = buildAvcConfigRecord({sps.data(), sps.size()}, {pps.data(), pps.size()});
    // Bytes 1 to 3 repeat the SPS bytes after its header: 64 00 1F. The low two bits of FF
    // announce four-byte lengths, matching the packed units, and the low five bits of E1 announce
    // one SPS. The 16-bit lengths 6 and 4 precede the two sets.
    const std::string expected("\x01\x64\x00\x1F\xFF\xE1\x00\x06\x67\x64\x00\x1F\xAC\xD9"
                               "\x01\x00\x04\x68\xEB\xE3\xCB",
                               21);
    EXPECT_EQ(record, expected);

    // Three bytes end before the level at index 3, so no record can be built; a missing PPS also
    // yields an empty string.
    const Bytes shortSps = {0x67, 0x64, 0x00};
    EXPECT_TRUE(buildAvcConfigRecord({shortSps.data(), shortSps.size()}, {pps.data(), pps.size()}).empty());
    EXPECT_TRUE(buildAvcConfigRecord({sps.data(), sps.size()}, {}).empty());
}
