#pragma once
// Turns one picture's NAL units from x264 (Annex-B, with start codes) into
// the publisher's packet: the slices, SEI other than x264's version string,
// and filler, each behind a 4-byte big-endian length. Parameter sets and
// delimiters are left out: they travel in the stream header.

#include "x264api.h"

#include <cstddef>
#include <cstdint>

struct PackedNals {
    size_t sizeBytes = 0;
    bool keyFrame = false;  // an IDR slice is among the units
    int priority = 0;       // highest i_ref_idc of the slices
};

class NalPacker {
public:
    // The most bytes pack() can write for these units.
    static size_t capacityNeeded(const x264_nal_t* nals, int count);
    // Packs into out; a unit that would not fit in capacity is left out.
    static PackedNals pack(const x264_nal_t* nals, int count, uint8_t* out, size_t capacity);
};
