#pragma once
// Which of a camera's formats to capture in at a given size, and the
// engine's format code that goes with it.

#include "cameramode.h"

#include <optional>
#include <vector>

namespace lensgrab {

struct CaptureFormatChoice {
    // The engine's sample format code: 1 YUY2, 2 packed 24-bit (MJPEG is
    // decoded to pictures and counts as 24-bit, as it did where a decoder
    // sat in front of the sample grabber).
    int formatCode = 0;
    // The mode the device is asked for; none when the camera offers no
    // usable format at that size.
    std::optional<CameraMode> mode;
};

// In order of preference: 24-bit RGB, then MJPEG, then YUYV, at exactly
// width x height. Logs the choice as the engine always has.
CaptureFormatChoice chooseCaptureFormat(const std::vector<CameraMode>& modes, int width, int height);

} // namespace lensgrab
