#pragma once
// Down-mix of a speaker layout to stereo. Channel masks are the WAVE speaker
// bits (front left 0x1, front right 0x2, front centre 0x4, LFE 0x8, back
// left 0x10, ...); the channels of a frame come in ascending bit order.

#include <string>

namespace speakers {

constexpr unsigned kStereo = 0x3;
constexpr unsigned k21 = 0xB;
constexpr unsigned k31 = 0xF;
constexpr unsigned kQuad = 0x33;
constexpr unsigned k41 = 0x3B;
constexpr unsigned k51 = 0x3F;
constexpr unsigned k71 = 0xFF;
constexpr unsigned kSurround = 0x107;
constexpr unsigned k51Surround = 0x60F;
constexpr unsigned k71Surround = 0x63F;

// The log name of a known layout with three or more channels, else empty.
std::string layoutName(unsigned mask);

// The mask the down-mix works with: a known mask as it is; otherwise the
// usual layout of that many channels (3, 4, 5, 6, 8), or 0 when there is none
// (7 or more than 8 channels), which makes the down-mix silent. Masks of one
// and two channels do not matter and are answered as they are.
unsigned downmixMask(unsigned channels, unsigned mask);

} // namespace speakers

// Writes frames stereo frames to out (2 × frames floats) from frames frames
// of channels interleaved floats. mask is a result of speakers::downmixMask.
// The low-frequency channel is always left out.
void downmixToStereo(const float* in, unsigned frames, unsigned channels, unsigned mask, float* out);
