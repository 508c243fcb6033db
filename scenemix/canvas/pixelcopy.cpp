#include "pixelcopy.h"

#include "scenemixtuning.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
constexpr size_t kVectorBytes = sizeof(__m128i);

// Streaming stores need an aligned destination: the bytes before the first
// aligned one and after the last whole vector are copied plainly.
void streamRow(const uint8_t* source, uint8_t* destination, size_t bytes)
{
    const size_t misalignment = reinterpret_cast<uintptr_t>(destination) & (kVectorBytes - 1);
    size_t done = misalignment == 0 ? 0 : kVectorBytes - misalignment;
    if (done > bytes)
        done = bytes;
    std::memcpy(destination, source, done);
    for (; done + kVectorBytes <= bytes; done += kVectorBytes) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done));
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + done), pixels);
    }
    std::memcpy(destination + done, source + done, bytes - done);
}
#endif

} // namespace

namespace pixelcopy {

void copyRows(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* destination, ptrdiff_t destinationStride,
              size_t rowBytes, int rows)
{
    if (!source || !destination || rowBytes == 0 || rows <= 0)
        return;
#if defined(__SSE2__)
    if (rowBytes * static_cast<size_t>(rows) >= scenemix::tuning::kStreamingCopyMinBytes) {
        for (int row = 0; row < rows; ++row)
            streamRow(source + row * sourceStride, destination + row * destinationStride, rowBytes);
        // The streamed lines are visible to the thread the frame goes to
        // once the hand-over's release store follows this fence.
        _mm_sfence();
        return;
    }
#endif
    for (int row = 0; row < rows; ++row)
        std::memcpy(destination + row * destinationStride, source + row * sourceStride, rowBytes);
}

} // namespace pixelcopy
