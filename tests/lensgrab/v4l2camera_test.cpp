// The V4L2 backend: what it makes of devices' answers (recorded from real
// drivers), and how it behaves on a machine without cameras.
#include "v4l2camera.h"

#include "camerasession.h"
#include "ccameracapture.h"
#include "logger.h"
#include "tempdir.h"
#include "v4l2answers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace {

using lensgrab::CameraDevice;
using lensgrab::CameraMode;
using lensgrab::CameraPixelFormat;

// QUERYCAP answers as drivers gave them.
v4l2_capability capabilityAnswer(const char* driver, const char* card, const char* bus, uint32_t capabilities,
                                 uint32_t deviceCaps)
{
    // Zeroed first, so a text shorter than its field ends in a 0 although fill() copies none.
    v4l2_capability answer{};
    // Fixed fields, filled up to their size without a terminating 0 when full.
    auto fill = [](auto& field, const char* text) {
        std::memcpy(field, text, std::min(std::strlen(text), sizeof field));
    };
    fill(answer.driver, driver);
    fill(answer.card, card);
    fill(answer.bus_info, bus);
    answer.version = 0x0060100;
    answer.capabilities = capabilities;
    answer.device_caps = deviceCaps;
    return answer;
}

// uvcvideo, one camera: a capture node and a metadata node.
constexpr uint32_t kUvcCaps = 0x84a00001;        // capture, meta capture, streaming, ext pix, device caps
// Both nodes report the same kUvcCaps, capture bit included. Only the device caps tell them apart:
// the lowest bit, capture, is set here and clear in kUvcMetaNode.
constexpr uint32_t kUvcCaptureNode = 0x04200001;  // capture, streaming, ext pix
constexpr uint32_t kUvcMetaNode = 0x04a00000;     // meta capture, streaming, ext pix

// Feeds single QUERYCAP answers to captureDeviceFrom(), which must return a device just for nodes
// that both capture and stream. The identity comes from the bus text, and the path is passed
// through unchanged.
TEST(V4l2Answers, CaptureNodesBecomeCamerasNamedByCard)
{
    struct Case {
        v4l2_capability answer;
        bool camera;
        std::wstring name;
        std::string identity;
    };
    // The two "Integrated" names have 31 and 32 characters, one on each side of the limit: the
    // first still leaves room for a terminating 0 in the card field, the second does not.
    const Case cases[] = {
        {capabilityAnswer("uvcvideo", "HD Pro Webcam C920", "usb-0000:00:14.0-1", kUvcCaps, kUvcCaptureNode), true,
         L"HD Pro Webcam C920", "usb-0000:00:14.0-1"},
        {capabilityAnswer("uvcvideo", "HD Pro Webcam C920", "usb-0000:00:14.0-1", kUvcCaps, kUvcMetaNode), false,
         L"", ""},
        // An old driver without device caps: its overall caps count.
        {capabilityAnswer("gspca_zc3xx", "USB Camera (046d:08d9)", "usb-0000:00:1d.0-1.2", 0x05000001, 0), true,
         L"USB Camera (046d:08d9)", "usb-0000:00:1d.0-1.2"},
        // Read/write only, no streaming: not usable.
        {capabilityAnswer("old", "Old Cam", "pci-0000:03:00.0", 0x01000001, 0), false, L"", ""},
        // A card name filling all 32 bytes, no terminating 0.
        {capabilityAnswer("uvcvideo", "Integrated Camera: Integrated C", "usb-0000:00:14.0-8", kUvcCaps,
                          kUvcCaptureNode),
         true, L"Integrated Camera: Integrated C", "usb-0000:00:14.0-8"},
        {capabilityAnswer("uvcvideo", "Integrated Camera: Integrated CX", "usb-0000:00:14.0-8", kUvcCaps,
                          kUvcCaptureNode),
         true, L"Integrated Camera: Integrated CX", "usb-0000:00:14.0-8"},
        // An output-only node (an encoder).
        {capabilityAnswer("bcm2835-codec", "bcm2835-codec-encode", "platform:bcm2835-codec", 0x84204000, 0x04204000),
         false, L"", ""},
    };
    for (const Case& c : cases) {
        const auto device = lensgrab::v4l2::captureDeviceFrom(c.answer, "/dev/video3");
        ASSERT_EQ(device.has_value(), c.camera) << reinterpret_cast<const char*>(c.answer.card);
        if (!device)
            continue;
        // The card field holds 32 bytes, so a longer expected name would be cut to what the driver
        // can report.
        EXPECT_EQ(device->name, c.name.substr(0, 32));
        EXPECT_EQ(device->identity, c.identity);
        EXPECT_EQ(device->path, "/dev/video3");
    }
}

TEST(V4l2Answers, OneEntryPerCameraAndDistinctNames)
{
    const std::vector<CameraDevice> nodes = {
        {L"HD Webcam", "usb-0000:00:14.0-1", "/dev/video0"},
        {L"HD Webcam", "usb-0000:00:14.0-1", "/dev/video1"},  // a second node of the same camera
        {L"HD Webcam", "usb-0000:00:14.0-2", "/dev/video2"},  // the same model on another port
        {L"Capture Card", "pci-0000:05:00.0", "/dev/video4"},
    };
    // Nodes are merged by identity and the first one stays, so /dev/video1 disappears behind
    // /dev/video0. A repeated name on a different bus is a different camera and gets its identity
    // appended, while the first bearer keeps the plain name.
    const std::vector<CameraDevice> devices = lensgrab::v4l2::distinctDevices(nodes);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, L"HD Webcam");
    EXPECT_EQ(devices[0].path, "/dev/video0");
    EXPECT_EQ(devices[1].name, L"HD Webcam (usb-0000:00:14.0-2)");
    EXPECT_EQ(devices[1].path, "/dev/video2");
    EXPECT_EQ(devices[2].name, L"Capture Card");
}

// A device that answers ENUM_FMT and ENUM_FRAMESIZES from recorded tables.
class RecordedDevice final : public lensgrab::V4l2Query {
public:
    // The position in this list is the index that ENUM_FMT asks for.
    std::vector<uint32_t> formats;
    // Keyed by pixel format. A format with no entry here answers EINVAL at its first size.
    std::map<uint32_t, std::vector<v4l2_frmsizeenum>> sizes;
    int enumFormatError = 0;  // answered to every ENUM_FMT when set

    // Returns 0 or an errno value directly and writes the answer into the caller's struct, as the
    // ioctl would fill it.
    int ask(unsigned long request, void* arg) override
    {
        if (request == VIDIOC_ENUM_FMT) {
            if (enumFormatError)
                return enumFormatError;
            auto* description = static_cast<v4l2_fmtdesc*>(arg);
            // EINVAL for an index past the end is how V4L2 says that an enumeration is over, so it
            // is not a failure to the reader.
            if (description->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || description->index >= formats.size())
                return EINVAL;
            description->pixelformat = formats[description->index];
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMESIZES) {
            auto* size = static_cast<v4l2_frmsizeenum*>(arg);
            const auto found = sizes.find(size->pixel_format);
            if (found == sizes.end() || size->index >= found->second.size())
                return EINVAL;
            // The assignment overwrites the whole struct, and the recorded entries have index 0.
            // Restoring the asked index keeps a caller that counts on in the same struct from
            // being set back.
            const uint32_t index = size->index;
            *size = found->second[index];
            size->index = index;
            return 0;
        }
        // The usual answer of a device that does not know a request.
        return ENOTTY;
    }
};

v4l2_frmsizeenum discrete(uint32_t fourcc, uint32_t width, uint32_t height)
{
    v4l2_frmsizeenum size{};
    size.pixel_format = fourcc;
    size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    size.discrete = {width, height};
    return size;
}

// The range is given as minimum, maximum and step of the width, then the same three for the
// height.
v4l2_frmsizeenum stepwise(uint32_t fourcc, v4l2_frmsize_stepwise range)
{
    v4l2_frmsizeenum size{};
    size.pixel_format = fourcc;
    size.type = V4L2_FRMSIZE_TYPE_STEPWISE;
    size.stepwise = range;
    return size;
}

// The device's order matters here, both of formats and of sizes within a format, so the results
// are compared by position.
TEST(V4l2Answers, ModesOfAWebcamKeepTheDevicesOrderAndSkipUnknownFormats)
{
    RecordedDevice webcam;
    webcam.formats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_H264, V4L2_PIX_FMT_MJPEG};
    webcam.sizes[V4L2_PIX_FMT_YUYV] = {discrete(V4L2_PIX_FMT_YUYV, 640, 480), discrete(V4L2_PIX_FMT_YUYV, 1280, 720),
                                       discrete(V4L2_PIX_FMT_YUYV, 0, 0)};  // garbled: dropped
    webcam.sizes[V4L2_PIX_FMT_H264] = {discrete(V4L2_PIX_FMT_H264, 1920, 1080)};
    webcam.sizes[V4L2_PIX_FMT_MJPEG] = {discrete(V4L2_PIX_FMT_MJPEG, 1920, 1080),
                                        discrete(V4L2_PIX_FMT_MJPEG, 640, 480)};
    std::vector<CameraMode> modes;
    ASSERT_EQ(lensgrab::v4l2::readModes(webcam, modes), 0);
    // YUYV gives two modes after its 0x0 entry is dropped, H264 gives none and MJPEG two. The
    // assertion must stop the test on another count, because the loop below indexes expected[] by
    // modes.size().
    ASSERT_EQ(modes.size(), 4u);
    const struct {
        CameraPixelFormat format;
        int width, height;
        uint32_t fourcc;
    } expected[] = {{CameraPixelFormat::Yuyv, 640, 480, V4L2_PIX_FMT_YUYV},
                    {CameraPixelFormat::Yuyv, 1280, 720, V4L2_PIX_FMT_YUYV},
                    {CameraPixelFormat::Mjpeg, 1920, 1080, V4L2_PIX_FMT_MJPEG},
                    {CameraPixelFormat::Mjpeg, 640, 480, V4L2_PIX_FMT_MJPEG}};
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].format, expected[i].format) << i;
        EXPECT_EQ(modes[i].width, expected[i].width) << i;
        EXPECT_EQ(modes[i].height, expected[i].height) << i;
        // The driver's own pixel format code has to survive next to the engine's format.
        EXPECT_EQ(modes[i].nativeCode, expected[i].fourcc) << i;
    }
}

TEST(V4l2Answers, ASizeRangeOffersItsLargestAndTheWellKnownSizesOnItsGrid)
{
    // Ranges as vivid and loopback drivers answer: one entry per format.
    RecordedDevice ranged;
    ranged.formats = {V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_JPEG, V4L2_PIX_FMT_BGR24};
    // 1280x720 is both the largest size and a well-known one, yet it must be listed once.
    // 1920x1080 lies outside the range.
    ranged.sizes[V4L2_PIX_FMT_RGB24] = {stepwise(V4L2_PIX_FMT_RGB24, {16, 1280, 2, 16, 720, 2})};
    // No well-known height lies on a grid of 64 from 64.
    ranged.sizes[V4L2_PIX_FMT_JPEG] = {stepwise(V4L2_PIX_FMT_JPEG, {64, 4096, 64, 64, 2160, 64})};
    v4l2_frmsizeenum continuous = stepwise(V4L2_PIX_FMT_BGR24, {1, 1920, 1, 1, 1080, 1});
    // A continuous range uses the same fields as a stepwise one, with steps of 1, so only the type
    // needs changing.
    continuous.type = V4L2_FRMSIZE_TYPE_CONTINUOUS;
    ranged.sizes[V4L2_PIX_FMT_BGR24] = {continuous};
    std::vector<CameraMode> modes;
    ASSERT_EQ(lensgrab::v4l2::readModes(ranged, modes), 0);
    std::vector<std::tuple<CameraPixelFormat, int, int, uint32_t>> got;
    for (const CameraMode& m : modes)
        got.emplace_back(m.format, m.width, m.height, m.nativeCode);
    using F = CameraPixelFormat;
    const uint32_t rgb = V4L2_PIX_FMT_RGB24, jpeg = V4L2_PIX_FMT_JPEG, bgr = V4L2_PIX_FMT_BGR24;
    // Each format starts with its largest size, followed by the well-known ones in descending
    // order. JPEG is reported as Mjpeg, and only the native code still shows which of the two the
    // driver named.
    const std::vector<std::tuple<CameraPixelFormat, int, int, uint32_t>> want = {
        {F::Rgb24, 1280, 720, rgb}, {F::Rgb24, 640, 480, rgb},   {F::Rgb24, 640, 360, rgb},
        {F::Rgb24, 320, 240, rgb},  {F::Mjpeg, 4096, 2160, jpeg}, {F::Bgr24, 1920, 1080, bgr},
        {F::Bgr24, 1280, 720, bgr}, {F::Bgr24, 640, 480, bgr},   {F::Bgr24, 640, 360, bgr},
        {F::Bgr24, 320, 240, bgr}};
    // Comparing whole vectors checks order, count and duplicates at once.
    EXPECT_EQ(got, want);
}

TEST(V4l2Answers, ADeviceThatRefusesToListFormatsReportsWhy)
{
    RecordedDevice broken;
    // Set before the first query, so the failure comes at index 0, where it must not be taken for
    // an empty list.
    broken.enumFormatError = ENOTTY;
    std::vector<CameraMode> modes;
    EXPECT_EQ(lensgrab::v4l2::readModes(broken, modes), ENOTTY);
    EXPECT_TRUE(modes.empty());

    // With no formats recorded, index 0 already gets EINVAL. That is the normal end of the list,
    // so the result is success with no modes.
    RecordedDevice none;  // answers "no more" at once
    EXPECT_EQ(lensgrab::v4l2::readModes(none, modes), 0);
    EXPECT_TRUE(modes.empty());
}

TEST(V4l2Answers, FormatAnswersMustDeliverWhatWasAsked)
{
    const CameraMode yuyv{CameraPixelFormat::Yuyv, 640, 480, V4L2_PIX_FMT_YUYV};
    const CameraMode mjpeg{CameraPixelFormat::Mjpeg, 1280, 720, V4L2_PIX_FMT_MJPEG};
    struct Case {
        CameraMode asked;
        v4l2_pix_format answer;
        int result;
    };
    // A bytesPerLine of 0 also makes sizeimage 0, so the accepted MJPEG case shows that neither is
    // required for compressed data.
    auto answer = [](uint32_t fourcc, uint32_t width, uint32_t height, uint32_t bytesPerLine) {
        v4l2_pix_format pix{};
        pix.pixelformat = fourcc;
        pix.width = width;
        pix.height = height;
        pix.bytesperline = bytesPerLine;
        pix.sizeimage = bytesPerLine * height;
        return pix;
    };
    // A YUYV row of 640 pixels takes 640 * 2 = 1280 bytes. A row length of 1536 would leave 256
    // bytes of padding after each row, and such an answer is refused even though format and size
    // match.
    const Case cases[] = {
        {yuyv, answer(V4L2_PIX_FMT_YUYV, 640, 480, 1280), 0},
        {yuyv, answer(V4L2_PIX_FMT_YUYV, 640, 360, 1280), EINVAL},   // the driver picked another size
        {yuyv, answer(V4L2_PIX_FMT_MJPEG, 640, 480, 0), EINVAL},     // and another format
        {yuyv, answer(V4L2_PIX_FMT_YUYV, 640, 480, 1536), EINVAL},   // padded rows
        {mjpeg, answer(V4L2_PIX_FMT_MJPEG, 1280, 720, 0), 0},        // compressed: no row length
    };
    for (const Case& c : cases)
        EXPECT_EQ(lensgrab::v4l2::checkFormatAnswer(c.asked, c.answer), c.result);
}

// The backend searches a temporary folder in place of the device folder, so the result does not
// depend on the cameras of the machine that runs the test.
TEST(V4l2Camera, WithoutDevicesTheListIsEmptyAndOpeningFails)
{
    testsupport::TempDir dev;
    // Neither a plain file named like a node nor other names are cameras.
    testsupport::writeFile(dev.file("video0"), "not a device");
    testsupport::writeFile(dev.file("videoX"), "");
    testsupport::writeFile(dev.file("null"), "");
    V4l2Camera backend(dev.path());
    std::vector<CameraDevice> devices;
    // A folder that can be read but holds no cameras is a success with an empty list, unlike the
    // absent folder at the end.
    EXPECT_TRUE(backend.listDevices(devices));
    EXPECT_TRUE(devices.empty());

    const CameraDevice gone{L"HD Webcam", "usb-0000:00:14.0-1", dev.file("video7")};
    std::unique_ptr<lensgrab::CameraSession> session;
    // Nothing exists at this path, so the error is that of the failed open, and the caller's
    // session pointer stays empty.
    EXPECT_EQ(backend.open(gone, session), ENOENT);
    EXPECT_FALSE(session);
    // A node that is no camera any more.
    const CameraDevice renumbered{L"HD Webcam", "usb-0000:00:14.0-1", dev.file("video0")};
    // Here the path exists but is a plain file, which must be told apart from a missing node by
    // ENODEV.
    EXPECT_EQ(backend.open(renumbered, session), ENODEV);
    EXPECT_FALSE(session);
    std::vector<CameraMode> modes;
    // Only failure is required here, not a particular error code.
    EXPECT_NE(backend.listModes(gone, modes), 0);
    EXPECT_TRUE(modes.empty());

    V4l2Camera noFolder(dev.file("absent"));
    EXPECT_FALSE(noFolder.listDevices(devices));
}

TEST(V4l2Camera, EngineOnAMachineWithoutCamerasFailsCleanly)
{
    // The last check reads this log, so it must be open before the engine runs. A process opens
    // its module log once and a later call returns false, so another test in this program could
    // not assert the same.
    ASSERT_TRUE(initModuleLog(ModuleLog::Castkit));
    testsupport::TempDir dev;
    // The engine takes ownership of the backend.
    CCameraCapture engine(std::make_unique<V4l2Camera>(dev.path()));
    std::vector<std::wstring> names;
    EXPECT_TRUE(engine.getVideoDevices(names));
    EXPECT_TRUE(names.empty());
    std::vector<tagSIZE> sizes;
    // An unknown camera name must leave the list empty; the call gives no result to check.
    engine.getOutputSize(L"HD Webcam", sizes);
    EXPECT_TRUE(sizes.empty());
    EXPECT_FALSE(engine.startCapture(L"", 1280, 720, 1280, 720, 25, false));
    // After the failed start there is nothing to grab or stop. Both calls are made just to show
    // that they return in that state.
    engine.grabFrame();
    engine.stopCapture();
    // The text is matched literally, wording included, so changing the engine's message means
    // changing it here too.
    EXPECT_NE(testsupport::readFile(moduleLogPath(ModuleLog::Castkit))
                  .find("CCameraCapture::startCapture getVideoDevice returns a empty list!"),
              std::string::npos);
}

} // namespace
