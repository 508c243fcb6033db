/*
 * Turns raw V4L2 answers into the engine's devices and modes, and judges whether a format request
 * was met to the letter. For discovery, a capability answer passes through captureDeviceFrom() and
 * the collected list through distinctDevices(). For modes, readModes() walks the formats and asks
 * for the sizes of those pixelFormatOf() knows; every size goes through addMode(), which drops
 * implausible ones. Each mode carries the device's own fourcc, which checkFormatAnswer() compares
 * with what the driver set. Nothing here keeps state between calls.
 */
#include "v4l2answers.h"

#include "capturesizes.h"
#include "logger.h"
#include "lensgrabtuning.h"
#include "unicode.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace lensgrab::v4l2 {

namespace {

// Sides a device may plausibly report; anything else is a garbled answer.
constexpr uint32_t kMaxSide = 16384;

// The device's fixed-size text fields need not end in a 0 byte.
template <size_t N>
std::string fieldText(const uint8_t (&field)[N])
{
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

// A fourcc holds its first character in the lowest byte: 0x56595559 is read as 59, 55, 59, 56 and
// gives "YUYV". Bytes outside printable ASCII become '?', so a garbled code cannot put control
// characters into the log.
std::string fourccText(uint32_t fourcc)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xff);
        text[size_t(i)] = (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

// The upper bound also lets addMode() turn the unsigned sides into int without loss. A side of
// exactly 16384 still passes.
bool plausibleSize(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

void addMode(std::vector<CameraMode>& modes, CameraPixelFormat format, uint32_t fourcc, uint32_t width,
             uint32_t height)
{
    if (plausibleSize(width, height))
        modes.push_back({format, int(width), int(height), fourcc});
}

// A range of sizes: its largest size, then the well-known sizes the range
// holds, so the scene is offered the sizes it knows.
void addSizeRange(std::vector<CameraMode>& modes, CameraPixelFormat format, uint32_t fourcc,
                  const v4l2_frmsize_stepwise& range)
{
    addMode(modes, format, fourcc, range.max_width, range.max_height);
    // A step of 0 counts as 1, since the remainder below would otherwise divide by zero.
    const uint32_t stepWidth = range.step_width ? range.step_width : 1;
    const uint32_t stepHeight = range.step_height ? range.step_height : 1;
    for (const tagSIZE& known : wellKnownSizes()) {
        const uint32_t width = uint32_t(known.cx);
        const uint32_t height = uint32_t(known.cy);
        // The largest size was added first and must not be listed twice.
        if (width == range.max_width && height == range.max_height)
            continue;
        if (width < range.min_width || width > range.max_width || height < range.min_height ||
            height > range.max_height)
            continue;
        // Steps count from the minimum, not from 0. With a minimum width of 160 and a step of 16,
        // 640 fits because 480 divides evenly, while 1366 leaves 6 and is skipped. The range test
        // above comes first, so these unsigned differences cannot wrap.
        if ((width - range.min_width) % stepWidth != 0 || (height - range.min_height) % stepHeight != 0)
            continue;
        addMode(modes, format, fourcc, width, height);
    }
}

void readFrameSizes(V4l2Query& device, uint32_t fourcc, CameraPixelFormat format, std::vector<CameraMode>& modes)
{
    for (uint32_t index = 0; index < tuning::kMaxEnumerationEntries; ++index) {
        v4l2_frmsizeenum size{};
        size.index = index;
        size.pixel_format = fourcc;
        // A refusal ends the list; sizes already added stay in `modes`, and the caller goes on
        // with the next format.
        if (device.ask(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
            return;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            addMode(modes, format, fourcc, size.discrete.width, size.discrete.height);
            continue;
        }
        // A stepwise or continuous answer is the only one.
        addSizeRange(modes, format, fourcc, size.stepwise);
        return;
    }
}

} // namespace

// Two fourccs share the Mjpeg format, so the format alone cannot tell which one to request from
// the device. That is why a mode keeps the fourcc beside it.
std::optional<CameraPixelFormat> pixelFormatOf(uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        return CameraPixelFormat::Yuyv;
    case V4L2_PIX_FMT_RGB24:
        return CameraPixelFormat::Rgb24;
    case V4L2_PIX_FMT_BGR24:
        return CameraPixelFormat::Bgr24;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return CameraPixelFormat::Mjpeg;
    default:
        return std::nullopt;
    }
}

std::optional<CameraDevice> captureDeviceFrom(const v4l2_capability& capability, const std::string& path)
{
    // Nodes of a multi-node device describe themselves in device_caps.
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    // Both abilities are required: V4l2Session gets its pictures through queued, memory-mapped
    // buffers, which a node without streaming I/O does not offer.
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return std::nullopt;
    CameraDevice device;
    device.name = kxplat::utf8ToWide(fieldText(capability.card));
    device.identity = fieldText(capability.bus_info);
    device.path = path;
    if (device.name.empty())
        device.name = kxplat::utf8ToWide(path);
    return device;
}

std::vector<CameraDevice> distinctDevices(const std::vector<CameraDevice>& devices)
{
    std::vector<CameraDevice> distinct;
    std::set<std::pair<std::wstring, std::string>> seen;
    std::set<std::wstring> names;
    for (const CameraDevice& device : devices) {
        // Name and identity together mark a camera, so the first node listed supplies the path and
        // later nodes of the same pair are dropped.
        if (!seen.insert({device.name, device.identity}).second)
            continue;
        CameraDevice named = device;
        // Of two cameras named "Cam" on buses "usb-1" and "usb-2", the first stays "Cam" and the
        // second becomes "Cam (usb-2)". The path stands in when there is no bus information.
        if (!names.insert(named.name).second) {
            named.name += L" (" + kxplat::utf8ToWide(device.identity.empty() ? device.path : device.identity) + L")";
            names.insert(named.name);
        }
        distinct.push_back(std::move(named));
    }
    return distinct;
}

int readModes(V4l2Query& device, std::vector<CameraMode>& modes)
{
    for (uint32_t index = 0; index < tuning::kMaxEnumerationEntries; ++index) {
        v4l2_fmtdesc description{};
        description.index = index;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        const int result = device.ask(VIDIOC_ENUM_FMT, &description);
        if (result == EINVAL)
            return 0;
        // An error after the first format keeps the modes gathered so far and still counts as
        // success. Only an error at index 0 is passed on; EINVAL there means an empty list and
        // returned 0 above.
        if (result != 0)
            return index == 0 ? result : 0;
        const std::optional<CameraPixelFormat> format = pixelFormatOf(description.pixelformat);
        if (format)
            readFrameSizes(device, description.pixelformat, *format, modes);
    }
    return 0;
}

int checkFormatAnswer(const CameraMode& asked, const v4l2_pix_format& answer)
{
    // A driver may answer VIDIOC_S_FMT with success and yet change the format to one it prefers,
    // so success of the ioctl alone proves nothing.
    if (answer.pixelformat != asked.nativeCode || answer.width != uint32_t(asked.width) ||
        answer.height != uint32_t(asked.height)) {
        logError("V4l2Session::setFormat the device set another format, asked = %s %dx%d, set = %s %ux%u",
                 fourccText(asked.nativeCode).c_str(), asked.width, asked.height,
                 fourccText(answer.pixelformat).c_str(), answer.width, answer.height);
        return EINVAL;
    }
    // Packed samples are read as whole rows without padding.
    uint32_t rowBytes = 0;
    // YUYV takes 2 bytes a pixel and the RGB orders 3, so a width of 640 needs rows of 1280 or
    // 1920 bytes. Compressed pictures have no fixed rows and skip the check.
    switch (asked.format) {
    case CameraPixelFormat::Yuyv:
        rowBytes = uint32_t(asked.width) * 2;
        break;
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24:
        rowBytes = uint32_t(asked.width) * 3;
        break;
    case CameraPixelFormat::Mjpeg:
        return 0;
    }
    if (answer.bytesperline != rowBytes) {
        logError("V4l2Session::setFormat rows are padded, format = %s, width = %d, bytesperline = %u",
                 fourccText(asked.nativeCode).c_str(), asked.width, answer.bytesperline);
        return EINVAL;
    }
    return 0;
}

} // namespace lensgrab::v4l2
