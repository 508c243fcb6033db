/*
 * Copies the wanted units of one picture back to back into a caller's buffer, swapping each start
 * code for a length. capacityNeeded gives a size at which pack leaves nothing out for lack of
 * room. pack filters through publisherWants and gathers the key-frame flag and priority from the
 * units it has copied.
 */
#include "nalpacker.h"

#include "nalunits.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kLengthPrefixBytes = 4;

bool publisherWants(const nalunits::NalView& nal)
{
    switch (nal.type()) {
    case nalunits::kSlice:
    case nalunits::kIdrSlice:
    case nalunits::kFiller:
        return true;
    // An SEI of the header byte alone has no payload type to read and is kept.
    case nalunits::kSei:
        // The first payload type follows the header byte.
        return nal.size < 2 || nal.data[1] != nalunits::kSeiUserDataUnregistered;
    default:
        return false;
    }
}

void writeBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

} // namespace

size_t NalPacker::capacityNeeded(const x264_nal_t* nals, int count)
{
    // A start code is at least 3 bytes, the length prefix 4.
    size_t bytes = 0;
    // A 10-byte payload with a 3-byte start code counts as 14 but packs into 4 + 7 = 11.
    for (int i = 0; i < count; ++i)
        bytes += static_cast<size_t>(std::max(nals[i].i_payload, 0)) + kLengthPrefixBytes;
    return bytes;
}

PackedNals NalPacker::pack(const x264_nal_t* nals, int count, uint8_t* out, size_t capacity)
{
    PackedNals packed;
    for (int i = 0; i < count; ++i) {
        const x264_nal_t& source = nals[i];
        if (source.i_payload <= 0 || !source.p_payload)
            continue;
        const nalunits::NalView nal =
            nalunits::stripStartCode(source.p_payload, static_cast<size_t>(source.i_payload));
        if (nal.empty() || !publisherWants(nal))
            continue;
        // sizeBytes never exceeds capacity, so the subtraction cannot wrap. The loop goes on, as a
        // smaller unit may still fit.
        if (capacity - packed.sizeBytes < kLengthPrefixBytes + nal.size)
            continue;
        writeBigEndian32(out + packed.sizeBytes, static_cast<uint32_t>(nal.size));
        std::memcpy(out + packed.sizeBytes + kLengthPrefixBytes, nal.data, nal.size);
        packed.sizeBytes += kLengthPrefixBytes + nal.size;
        if (nal.type() == nalunits::kIdrSlice)
            packed.keyFrame = true;
        if (nal.type() == nalunits::kSlice || nal.type() == nalunits::kIdrSlice)
            packed.priority = std::max(packed.priority, source.i_ref_idc);
    }
    return packed;
}
