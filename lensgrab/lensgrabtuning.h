#pragma once
// Lensgrab's tuning constants, in one place.

namespace lensgrab::tuning {

// The pump's rate when the caller gives none (or a rate below 1).
constexpr int kDefaultFps = 12;

// Capture sizes offered to the scene stop at full HD: the scene never shows
// a camera larger than that, and bigger sizes only cost bandwidth.
constexpr int kMaxOfferedWidth = 1920;
constexpr int kMaxOfferedHeight = 1080;

// A display size beyond this on either side is refused: it could only come
// from a garbled setting, and the frame record would be absurdly large.
constexpr int kMaxDisplaySide = 8192;

// Buffers asked of a V4L2 driver: one is held back as the newest sample,
// the others keep the driver from dropping frames between two ticks.
constexpr unsigned int kV4l2BufferCount = 4;

// Enumeration loops over a driver's formats and sizes stop here even if the
// driver never answers "no more".
constexpr unsigned int kMaxEnumerationEntries = 256;

} // namespace lensgrab::tuning
