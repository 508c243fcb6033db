#pragma once
// H.264 NAL unit types and the one way we find a unit inside x264's Annex-B output.

#include <cstddef>
#include <cstdint>

namespace nalunits {

enum NalType : int {
    kSlice = 1,
    kIdrSlice = 5,
    kSei = 6,
    kSps = 7,
    kPps = 8,
    kAccessUnitDelimiter = 9,
    kFiller = 12,
};

// SEI payload type of x264's version string, which the publisher does not want.
inline constexpr int kSeiUserDataUnregistered = 5;

// A NAL unit from its header byte on.
struct NalView {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool empty() const { return size == 0; }
    int type() const { return data[0] & 0x1F; }
};

// The unit behind a 3- or 4-byte start code; empty when the payload does not
// begin with one or holds nothing after it.
inline NalView stripStartCode(const uint8_t* payload, size_t size)
{
    size_t zeros = 0;
    while (zeros < size && zeros < 3 && payload[zeros] == 0)
        ++zeros;
    if (zeros < 2 || zeros >= size || payload[zeros] != 1 || zeros + 1 >= size)
        return {};
    return {payload + zeros + 1, size - zeros - 1};
}

} // namespace nalunits
