#pragma once
// Copies rows of pixels. A copy as large as a frame goes round the cache
// with streaming stores: written through it, every destination line would
// first be read from memory and the encoder threads' working set pushed out,
// for a canvas that another thread reads once, later. On a busy machine that
// made the desktop's copy into the canvas three to four times slower than
// the same copy run alone.

#include <cstddef>
#include <cstdint>

namespace pixelcopy {

// `rowBytes` bytes of each of `rows` rows; the strides may hold padding,
// which is neither read nor written. The areas must not overlap.
void copyRows(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* destination, ptrdiff_t destinationStride,
              size_t rowBytes, int rows);

} // namespace pixelcopy
