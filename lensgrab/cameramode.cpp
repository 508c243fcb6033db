/*
 * Maps a sample layout to a static string that callers must not free; values outside the
 * enumeration, zero included, give "unknown".
 */
#include "cameramode.h"

namespace lensgrab {

const char* pixelFormatName(CameraPixelFormat format)
{
    switch (format) {
    case CameraPixelFormat::Yuyv:
        return "YUYV";
    case CameraPixelFormat::Rgb24:
        return "RGB24";
    case CameraPixelFormat::Bgr24:
        return "BGR24";
    case CameraPixelFormat::Mjpeg:
        return "MJPEG";
    }
    return "unknown";
}

} // namespace lensgrab
