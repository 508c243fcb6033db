#pragma once
// Reading what a V4L2 device answers: whether a node is a camera, what it is
// called, which formats and sizes it delivers, and whether it took the
// format it was asked for. Kept apart from the device so it can be checked
// against recorded answers.

#include "cameramode.h"
#include "v4l2query.h"

#include <linux/videodev2.h>

#include <optional>
#include <string>
#include <vector>

namespace lensgrab::v4l2 {

// Our format for a fourcc; none for formats the engine cannot convert.
std::optional<CameraPixelFormat> pixelFormatOf(uint32_t fourcc);

// A streaming capture device from its capability answer; none for other
// nodes (metadata, output, codecs). Card name as the friendly name, bus
// information as identity.
std::optional<CameraDevice> captureDeviceFrom(const v4l2_capability& capability, const std::string& path);

// One entry per physical camera (nodes of the same card and bus are one),
// and friendly names made unique: a second camera of the same model is
// named with its bus information.
std::vector<CameraDevice> distinctDevices(const std::vector<CameraDevice>& devices);

// The modes of the formats the engine converts, in the device's order.
// 0, or the errno when the device refused the very first question.
int readModes(V4l2Query& device, std::vector<CameraMode>& modes);

// 0 when the device's answer to a format request delivers `asked` exactly,
// otherwise EINVAL with a log line.
int checkFormatAnswer(const CameraMode& asked, const v4l2_pix_format& answer);

} // namespace lensgrab::v4l2
