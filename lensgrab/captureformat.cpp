/*
 * Searches a camera's modes at one exact size for a usable format, trying the format groups in
 * turn; the first group with a hit settles both the mode and the code.
 */
#include "captureformat.h"

#include "logger.h"

namespace lensgrab {

namespace {

constexpr int kFormatCodeYuy2 = 1;
constexpr int kFormatCodeRgb24 = 2;

// The order of `modes` decides, not that of `formats`: a Bgr24 mode listed before an Rgb24 one is
// returned.
std::optional<CameraMode> offered(const std::vector<CameraMode>& modes, int width, int height,
                                  std::initializer_list<CameraPixelFormat> formats)
{
    for (const CameraMode& mode : modes) {
        if (mode.width != width || mode.height != height)
            continue;
        for (CameraPixelFormat format : formats) {
            if (mode.format == format)
                return mode;
        }
    }
    return std::nullopt;
}

} // namespace

CaptureFormatChoice chooseCaptureFormat(const std::vector<CameraMode>& modes, int width, int height)
{
    if (auto rgb = offered(modes, width, height, {CameraPixelFormat::Rgb24, CameraPixelFormat::Bgr24}))
        return {kFormatCodeRgb24, rgb};
    if (auto mjpeg = offered(modes, width, height, {CameraPixelFormat::Mjpeg})) {
        logInfo("CCameraCapture::getCapturePreferredMediaType use rgb24");
        return {kFormatCodeRgb24, mjpeg};
    }
    logInfo("CCameraCapture::getCapturePreferredMediaType use yuy2");
    if (auto yuyv = offered(modes, width, height, {CameraPixelFormat::Yuyv}))
        return {kFormatCodeYuy2, yuyv};
    // The code is still 2 here, so a caller has to test `mode`; initCapture turns its absence into
    // EINVAL.
    logInfo("CCameraCapture::getCapturePreferredMediaType use rgb24");
    return {kFormatCodeRgb24, std::nullopt};
}

} // namespace lensgrab
