/*
 * Runs one camera from selection to emitted BGRA frames. A start picks the device, a size and a
 * format, opens a session, prepares the converter and frame record, and then starts the timer
 * unless the capture is manual. Each tick copies the newest sample, checks and converts it into
 * the frame buffer, and emits the frame. Starting, stopping, pausing and changing the rate hold
 * m_controlLock, taken before m_capture. The timer is stopped only while m_capture is free,
 * because a tick needs that lock to finish.
 */
#include "ccameracapture.h"

#include "captureformat.h"
#include "capturesizes.h"
#include "lensgrabtuning.h"
#include "logger.h"
#include "unicode.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cerrno>

using lensgrab::CameraDevice;
using lensgrab::CameraMode;
using lensgrab::CameraPixelFormat;

namespace {

// The frame record's header: size, width and height as 32-bit little-endian values.
constexpr int kFrameHeaderBytes = 12;
constexpr int kBgraBytesPerPixel = 4;
constexpr int kYuyvBytesPerPixel = 2;
constexpr int kPackedBytesPerPixel = 3;

std::string utf8(const std::wstring& text)
{
    return kxplat::wideToUtf8(text);
}

// Writes byte by byte, so the result does not depend on the machine's byte order. The size of a
// 1280x720 frame, 3686400 or 0x384000, becomes 00 40 38 00.
void putLittleEndian32(char* at, uint32_t value)
{
    at[0] = char(value & 0xff);
    at[1] = char((value >> 8) & 0xff);
    at[2] = char((value >> 16) & 0xff);
    at[3] = char((value >> 24) & 0xff);
}

// Gives one entry per mode, so a size offered in two formats appears twice. orderOfferedSizes
// removes the repeats, and chooseSourceSize is not disturbed by them.
std::vector<tagSIZE> sizesOf(const std::vector<CameraMode>& modes)
{
    std::vector<tagSIZE> sizes;
    sizes.reserve(modes.size());
    for (const CameraMode& mode : modes)
        sizes.push_back({mode.width, mode.height});
    return sizes;
}

// Both sides are checked before prepareOutput multiplies them into a stride and a buffer size;
// zero and negative sides are refused as well.
bool isDisplaySizeValid(int width, int height)
{
    return width > 0 && height > 0 && width <= lensgrab::tuning::kMaxDisplaySide &&
           height <= lensgrab::tuning::kMaxDisplaySide;
}

} // namespace

CCameraCapture::CCameraCapture(std::unique_ptr<lensgrab::CameraBackend> backend, const std::string& swscaleLibrary)
    : m_backend(std::move(backend)), m_capture(swscaleLibrary)
{
    // In manual mode the timer is simply never started.
    m_timer.connect(this, &CCameraCapture::grabFrame);
}

// The pump has to be stopped before anything is torn down, since a tick uses the session, the
// converter and the frame.
CCameraCapture::~CCameraCapture()
{
    stopCapture();
    disconnect_all();
}

// The object must have been created with new, and the caller must not touch it afterwards.
void CCameraCapture::release()
{
    delete this;
}

// Integer division rounds down: 30 fps gives 33 ms. Above 1000 fps the quotient is 0, which is
// raised to 1 so that the timer gets a usable period.
unsigned int CCameraCapture::pumpPeriodMs(int fps)
{
    if (fps < 1)
        fps = lensgrab::tuning::kDefaultFps;
    return std::max(1u, 1000u / unsigned(fps));
}

// --- Devices and sizes ----------------------------------------------------

bool CCameraCapture::getVideoDevice(std::vector<CameraDevice>& devices)
{
    // A null backend counts as a failed listing and leaves `devices` as it was.
    return m_backend && m_backend->listDevices(devices);
}

// Takes the first exact match, so of two cameras with the same name the earlier one is used.
// `device` is written only on success.
int CCameraCapture::selectVideoDeviceByName(const std::wstring& name, const std::vector<CameraDevice>& devices,
                                            CameraDevice& device)
{
    for (const CameraDevice& candidate : devices) {
        if (candidate.name == name) {
            device = candidate;
            return 0;
        }
    }
    return ENODEV;
}

bool CCameraCapture::getVideoDevices(std::vector<std::wstring>& names)
{
    std::vector<CameraDevice> devices;
    if (!getVideoDevice(devices))
        return false;
    // Names are appended to what the caller passed in; a failed listing adds nothing.
    for (const CameraDevice& device : devices)
        names.push_back(device.name);
    return true;
}

void CCameraCapture::getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes)
{
    std::vector<CameraDevice> devices;
    // The result is not needed: an empty list makes the lookup below fail with ENODEV, and the
    // function returns before m_backend is used.
    getVideoDevice(devices);
    CameraDevice camera;
    const int selected = selectVideoDeviceByName(device, devices, camera);
    if (selected != 0) {
        logError("CCameraCapture::getOutputSize deviceName=%s, selectVideoDeviceByName returns error!(0x%x)",
                 utf8(device).c_str(), unsigned(selected));
        return;
    }
    std::vector<CameraMode> modes;
    m_backend->listModes(camera, modes);
    const std::vector<tagSIZE> ordered = lensgrab::orderOfferedSizes(sizesOf(modes));
    sizes.insert(sizes.end(), ordered.begin(), ordered.end());
}

// --- Start and stop -------------------------------------------------------

bool CCameraCapture::startCapture(const std::wstring& device, int srcWidth, int srcHeight, int outWidth,
                                  int outHeight, int fps, bool manual)
{
    // The mutex is recursive because stopCapture, called below, takes it again on this thread.
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // The guard on m_capture lasts only for this condition. It has to be gone before stopCapture
    // waits for a running tick.
    if (m_capture.lock()->session) {
        logWarning("CCameraCapture::startCapture a capture is running, stopping it first");
        stopCapture();
    }
    // Held until the start has succeeded or been undone, so a first tick that comes early waits
    // and finds a complete capture.
    auto capture = m_capture.lock();
    if (startLocked(*capture, device, srcWidth, srcHeight, outWidth, outHeight, fps, manual))
        return true;
    // Nothing of a failed start is kept: the camera is free for the next try.
    // The pump never started, so nothing needs stopping outside the lock.
    capture->releaseCamera();
    return false;
}

// Each failing step returns false and leaves what it has set up in `capture`; startCapture then
// releases it.
bool CCameraCapture::startLocked(Capture& capture, const std::wstring& device, int srcWidth, int srcHeight,
                                 int outWidth, int outHeight, int fps, bool manual)
{
    std::vector<CameraDevice> devices;
    getVideoDevice(devices);
    if (devices.empty()) {
        logError("CCameraCapture::startCapture getVideoDevice returns a empty list! No video device connected??");
        return false;
    }
    logInfo("CCameraCapture::startCapture start capture is manual %d", manual ? 1 : 0);
    logInfo("CCameraCapture::startCapture All available video devices connected on this computer: ");
    for (const CameraDevice& listed : devices)
        logInfo("CCameraCapture::startCapture [%s] ", utf8(listed.name).c_str());
    logInfo("CCameraCapture::startCapture --------------------------- ");

    // The first listed camera is the default, both for an empty name and for a name that is not in
    // the list.
    std::wstring name = devices.front().name;
    if (!device.empty()) {
        logInfo("CCameraCapture::startCapture The specified device name: %s", utf8(device).c_str());
        for (const CameraDevice& listed : devices) {
            if (listed.name == device) {
                name = device;
                logInfo("CCameraCapture::startCapture got the specified device.");
                break;
            }
        }
    }
    logInfo("CCameraCapture::startCapture video device to be used: %s", utf8(name).c_str());

    CameraDevice camera;
    const int selected = selectVideoDeviceByName(name, devices, camera);
    if (selected != 0) {
        logError("CCameraCapture::startCapture selectVideoDeviceByName returns error!(0x%x)", unsigned(selected));
        return false;
    }
    // Recorded before the camera is opened, and kept by releaseCamera, so showPropertyPage knows
    // the device even after a failed start.
    capture.captureDevice = camera;

    std::vector<CameraMode> modes;
    m_backend->listModes(camera, modes);
    const std::vector<tagSIZE> sizes = sizesOf(modes);
    // chooseSourceSize reads the front of the list when nothing covers the asked size, so an empty
    // list must not reach it.
    if (sizes.empty()) {
        logError("CCameraCapture::startCapture Camera size vector is empty.");
        return false;
    }
    // With 1280x720 and 640x480 on offer, asking for 800x600 gives 1280x720 as Nearest; asking for
    // 1920x1080 gives 1280x720 as Fallback.
    const lensgrab::SourceSizeChoice choice = lensgrab::chooseSourceSize(sizes, srcWidth, srcHeight);
    switch (choice.kind) {
    case lensgrab::SourceSizeChoice::Kind::Exact:
        logInfo("CCameraCapture::startCapture find the resolution width:%d, height:%d", choice.size.cx,
                choice.size.cy);
        break;
    case lensgrab::SourceSizeChoice::Kind::Nearest:
        logInfo("CCameraCapture::startCapture use the nearest resolution width:%d, height:%d", choice.size.cx,
                choice.size.cy);
        break;
    // Logged as an error, but the start goes on with the largest size.
    case lensgrab::SourceSizeChoice::Kind::Fallback:
        logError("CCameraCapture::startCapture srcSize(%d,%d) is not found use default.", srcWidth, srcHeight);
        break;
    }

    const int initialised =
        initCapture(capture, camera, modes, choice.size.cx, choice.size.cy, outWidth, outHeight, manual);
    if (initialised != 0) {
        logError("CCameraCapture::startCapture m_pVideoCapture->initCapture returns error!(0x%x)",
                 unsigned(initialised));
        return false;
    }
    const int started = startStreaming(capture, fps);
    if (started != 0) {
        logError("CCameraCapture::startCapture m_pVideoCapture->startCapture returns error!(0x%x)", unsigned(started));
        return false;
    }
    return true;
}

// Returns 0 or an error code. The format has to be set before the buffers are prepared, and
// sampleFormat has to be known before prepareOutput chooses a conversion.
int CCameraCapture::initCapture(Capture& capture, const CameraDevice& device, const std::vector<CameraMode>& modes,
                                int srcWidth, int srcHeight, int outWidth, int outHeight, bool manual)
{
    capture.deviceName = device.name;
    capture.srcWidth = srcWidth;
    capture.srcHeight = srcHeight;
    capture.outWidth = outWidth;
    capture.outHeight = outHeight;
    capture.manual = manual;

    std::unique_ptr<lensgrab::CameraSession> session;
    int result = m_backend->open(device, session);
    // A backend that reports success without handing over a session is treated as ENODEV.
    if (result != 0 || !session) {
        result = result != 0 ? result : ENODEV;
        logError("CCameraCapture::initCapture m_pGraph->AddFilter returns error (0x%x)", unsigned(result));
        return result;
    }
    capture.session = std::move(session);

    const lensgrab::CaptureFormatChoice format = lensgrab::chooseCaptureFormat(modes, srcWidth, srcHeight);
    result = format.mode ? capture.session->setFormat(*format.mode) : EINVAL;
    if (result != 0) {
        logError("CCameraCapture::initCapture setCaptureResolution returns error(0x%x)! %d*%d is not supported for "
                 "this video device?",
                 unsigned(result), srcWidth, srcHeight);
        return result;
    }
    // `format.mode` holds a value here, because its absence gave EINVAL and returned above.
    capture.sampleFormat = format.mode->format;
    logInfo("CCameraCapture::initCapture sample format = %s, formatCode = %d",
            lensgrab::pixelFormatName(capture.sampleFormat), format.formatCode);

    result = capture.session->prepareStream();
    if (result != 0) {
        logError("CCameraCapture::initCapture RenderStream returns error(0x%x)! ", unsigned(result));
        return result;
    }
    // The decoder is opened only for MJPEG; other formats start without it.
    if (capture.sampleFormat == CameraPixelFormat::Mjpeg && !capture.decoder.open())
        return ENOSYS;
    if (!capture.prepareOutput())
        return EINVAL;
    return 0;
}

// Called with m_capture held, from initCapture and again from setOutputSize while a session is
// open. It relies on the source size and sampleFormat being set already.
bool CCameraCapture::Capture::prepareOutput()
{
    converter.freeContext();
    if (!isDisplaySizeValid(outWidth, outHeight)) {
        logError("CCameraCapture::prepareOutput display size refused, width = %d, height = %d", outWidth, outHeight);
        return false;
    }
    const int dstStride = outWidth * kBgraBytesPerPixel;
    switch (sampleFormat) {
    case CameraPixelFormat::Yuyv:
        // The result is not checked: without a ready conversion convertYuy2 returns false and
        // ticks emit nothing, while the capture itself still starts.
        converter.setupYuy2(srcWidth, srcHeight, outWidth, outHeight, dstStride, CameraPixelConverter::kCodeBgra);
        break;
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24: {
        const int srcCode = sampleFormat == CameraPixelFormat::Rgb24 ? CameraPixelConverter::kCodeRgb24
                                                                     : CameraPixelConverter::kCodeBgr24;
        converter.setupPacked(srcWidth, srcHeight, outWidth, outHeight, srcWidth * kPackedBytesPerPixel, dstStride,
                              srcCode, CameraPixelConverter::kCodeBgra);
        break;
    }
    case CameraPixelFormat::Mjpeg:
        // The decoded picture's layout is known with the first picture.
        break;
    }
    // `size` counts the pixels only. For 640x480 the stride is 2560 and the size 1228800, while
    // the buffer takes 1228812 bytes with the header.
    frame.size = unsigned(dstStride) * unsigned(outHeight);
    frame.width = outWidth;
    frame.height = outHeight;
    frame.buffer.resize(size_t(frame.size) + kFrameHeaderBytes);
    putLittleEndian32(&frame.buffer[0], frame.size);
    putLittleEndian32(&frame.buffer[4], uint32_t(frame.width));
    putLittleEndian32(&frame.buffer[8], uint32_t(frame.height));
    // Taken anew after each resize, which may move the buffer and leave an older pointer dangling.
    frame.data = reinterpret_cast<unsigned char*>(&frame.buffer[kFrameHeaderBytes]);
    return true;
}

// The caller holds m_capture. The session starts before the pump, so ticks have a streaming camera
// to ask.
int CCameraCapture::startStreaming(Capture& capture, int fps)
{
    if (!capture.session)
        return ENODEV;
    capture.fps = fps;
    const int result = capture.session->start();
    if (result != 0) {
        logError("CCameraCapture::_startCapture pControl->Run() failed, error= 0x%x", unsigned(result));
        return result;
    }
    capture.skipLogged = false;
    capture.running = true;
    // Starting does not wait for ticks, so it may happen under the lock.
    if (!capture.manual && !m_timer.start(pumpPeriodMs(fps))) {
        logError("CCameraCapture::_startCapture the frame pump did not start, fps = %d", fps);
        // The session is already streaming at this point; the releaseCamera call in startCapture
        // stops it.
        capture.running = false;
        return EAGAIN;
    }
    return 0;
}

// Works in three steps with m_capture released in between: mark as not running, stop the timer,
// close the camera. Holding the lock across the timer stop would deadlock with a tick waiting for
// it. Without an open camera the last step does nothing more.
void CCameraCapture::stopCapture()
{
    logInfo("CCameraCapture::unInitCapture");
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    // A tick that gets the lock from here on emits nothing.
    m_capture.lock()->running = false;
    // Waits for a running tick, which can take the lock and finish.
    m_timer.stop();
    // The lock is still needed with the pump stopped, since setOutputSize does not take
    // m_controlLock.
    m_capture.lock()->releaseCamera();
}

// Needs m_capture held. Without a session it only clears `running`, so a repeated call does no
// harm. The frame buffer and the decoder are kept.
void CCameraCapture::Capture::releaseCamera()
{
    running = false;
    if (!session)
        return;
    session->stop();
    session.reset();
    sampleBuffer.clear();
    converter.freeContext();
}

// --- While running --------------------------------------------------------

void CCameraCapture::setOutputSize(int width, int height)
{
    // Ticks convert under the same lock, so they see the old size and buffer or the new ones, not
    // a mixture. A refused size leaves the current one in use. Without a session the size is only
    // stored, and the next start replaces it with its own.
    auto capture = m_capture.lock();
    if (!isDisplaySizeValid(width, height)) {
        logError("CCameraCapture::setOutputSize display size refused, width = %d, height = %d", width, height);
        return;
    }
    capture->outWidth = width;
    capture->outHeight = height;
    if (capture->session)
        capture->prepareOutput();
}

void CCameraCapture::setFps(int fps)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    bool restart = false;
    {
        auto capture = m_capture.lock();
        if (fps == capture->fps)
            return;
        capture->fps = fps;
        // Decided under the lock, which ends with this block so that the timer can be stopped
        // below. In manual mode, or when nothing runs, the rate is only stored.
        restart = capture->running && !capture->manual;
    }
    logInfo("CCameraCapture::setFps fps = %d", fps);
    if (!restart)
        return;
    // A running timer keeps its period: stop it (outside m_capture) and start anew.
    m_timer.stop();
    if (!m_timer.start(pumpPeriodMs(fps)))
        logError("CCameraCapture::setFps the frame pump did not restart, fps = %d", fps);
}

// Only the pump stops: the session stays open and `running` stays true. A direct grabFrame call
// therefore still delivers, and setFps with a different rate starts the pump again.
void CCameraCapture::pauseCapture()
{
    logInfo("CCameraCapture::pauseCapture");
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    m_timer.stop();
}

void CCameraCapture::showPropertyPage()
{
    // Copies the device so that the lock is free again before logging.
    const std::optional<CameraDevice> camera = m_capture.lock()->captureDevice;
    if (camera)
        logInfo("CCameraCapture::showPropertyPage no property page on this platform, device = %s",
                utf8(camera->name).c_str());
}

// Called by the timer, or directly by the user of a manual capture. The lock is held through the
// emit, so the frame stays unchanged while the receivers read it.
void CCameraCapture::grabFrame()
{
    auto capture = m_capture.lock();
    if (!capture->running || !capture->session)
        return;
    const int sampleBytes = capture->session->copyLatestSample(capture->sampleBuffer, MjpegDecoder::paddingBytes());
    // Zero means that no sample has arrived yet, which is normal just after a start and is not
    // logged.
    if (sampleBytes <= 0)
        return;
    if (!capture->convertSample(sampleBytes))
        return;
    // Reset only after a successful conversion, so the next run of bad samples is logged once
    // more.
    capture->skipLogged = false;
    sigCameraFrame.emit(capture->frame);
}

// The size check comes first and stops the && when it fails, so the converter does not read past a
// short sample. At 640x480 a YUYV sample must have 614400 bytes and a 24-bit one 921600.
bool CCameraCapture::Capture::convertSample(int sampleBytes)
{
    const auto* sample = reinterpret_cast<const uint8_t*>(sampleBuffer.constData());
    switch (sampleFormat) {
    case CameraPixelFormat::Yuyv:
        return sampleSizeMatches(sampleBytes, srcWidth * srcHeight * kYuyvBytesPerPixel) &&
               converter.convertYuy2(sample, frame.data);
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24:
        // V4L2 delivers 24-bit pictures top-down: no flip.
        return sampleSizeMatches(sampleBytes, srcWidth * srcHeight * kPackedBytesPerPixel) &&
               converter.convertPacked(sample, frame.data, false);
    case CameraPixelFormat::Mjpeg:
        return convertMjpegSample(sampleBytes);
    }
    return false;
}

bool CCameraCapture::Capture::convertMjpegSample(int sampleBytes)
{
    const auto* sample = reinterpret_cast<const uint8_t*>(sampleBuffer.constData());
    const AVFrame* picture = decoder.decode(sample, sampleBytes);
    if (!picture) {
        noteSkippedSample("the MJPEG sample does not decode", sampleBytes);
        return false;
    }
    // The decoder reports the size found in the picture itself, which may differ from the mode
    // that was set; such pictures are skipped, not rescaled.
    if (picture->width != srcWidth || picture->height != srcHeight) {
        noteSkippedSample("the MJPEG picture has another size", sampleBytes);
        return false;
    }
    // Repeated for each picture because its format and colour range are known only after decoding.
    // Unchanged values keep the existing context, so this is cheap from the second picture on.
    if (!converter.setupPlanar(picture->width, picture->height, AVPixelFormat(picture->format),
                               picture->color_range == AVCOL_RANGE_JPEG, outWidth, outHeight,
                               outWidth * kBgraBytesPerPixel, CameraPixelConverter::kCodeBgra))
        return false;
    return converter.convertPlanar(picture->data, picture->linesize, frame.data);
}

// Only an exact match passes; a longer sample is refused like a short one.
bool CCameraCapture::Capture::sampleSizeMatches(int sampleBytes, int expectedBytes)
{
    if (sampleBytes == expectedBytes)
        return true;
    noteSkippedSample("the sample size does not match its format", sampleBytes);
    return false;
}

void CCameraCapture::Capture::noteSkippedSample(const char* reason, int sampleBytes)
{
    if (skipLogged)
        return;
    skipLogged = true;
    logWarning("CCameraCapture::grabFrame sample skipped: %s, bytes = %d, format = %s, width = %d, height = %d",
               reason, sampleBytes, lensgrab::pixelFormatName(sampleFormat), srcWidth, srcHeight);
}
