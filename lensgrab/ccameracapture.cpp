#include "ccameracapture.h"

#include "captureformat.h"
#include "capturesizes.h"
#include "kxcsautolocker.h"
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

void putLittleEndian32(char* at, uint32_t value)
{
    at[0] = char(value & 0xff);
    at[1] = char((value >> 8) & 0xff);
    at[2] = char((value >> 16) & 0xff);
    at[3] = char((value >> 24) & 0xff);
}

std::vector<tagSIZE> sizesOf(const std::vector<CameraMode>& modes)
{
    std::vector<tagSIZE> sizes;
    sizes.reserve(modes.size());
    for (const CameraMode& mode : modes)
        sizes.push_back({mode.width, mode.height});
    return sizes;
}

bool isDisplaySizeValid(int width, int height)
{
    return width > 0 && height > 0 && width <= lensgrab::tuning::kMaxDisplaySide &&
           height <= lensgrab::tuning::kMaxDisplaySide;
}

} // namespace

CCameraCapture::CCameraCapture(std::unique_ptr<lensgrab::CameraBackend> backend, const std::string& swscaleLibrary)
    : m_backend(std::move(backend)), m_converter(swscaleLibrary)
{
    // In manual mode the timer is simply never started.
    m_timer.connect(this, &CCameraCapture::grabFrame);
}

CCameraCapture::~CCameraCapture()
{
    stopCapture();
    disconnect_all();
}

void CCameraCapture::release()
{
    delete this;
}

unsigned int CCameraCapture::pumpPeriodMs(int fps)
{
    if (fps < 1)
        fps = lensgrab::tuning::kDefaultFps;
    return std::max(1u, 1000u / unsigned(fps));
}

// --- Devices and sizes ----------------------------------------------------

bool CCameraCapture::getVideoDevice(std::vector<CameraDevice>& devices)
{
    return m_backend && m_backend->listDevices(devices);
}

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
    for (const CameraDevice& device : devices)
        names.push_back(device.name);
    return true;
}

void CCameraCapture::getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes)
{
    std::vector<CameraDevice> devices;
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
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    if (m_session) {
        logWarning("CCameraCapture::startCapture a capture is running, stopping it first");
        stopCapture();
    }
    KxCSAutoLocker guard(&m_lock);
    if (startLocked(device, srcWidth, srcHeight, outWidth, outHeight, fps, manual))
        return true;
    // Nothing of a failed start is kept: the camera is free for the next try.
    // The pump never started, so nothing needs stopping outside the lock.
    releaseCamera();
    return false;
}

bool CCameraCapture::startLocked(const std::wstring& device, int srcWidth, int srcHeight, int outWidth,
                                 int outHeight, int fps, bool manual)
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
    m_captureDevice = camera;

    std::vector<CameraMode> modes;
    m_backend->listModes(camera, modes);
    const std::vector<tagSIZE> sizes = sizesOf(modes);
    if (sizes.empty()) {
        logError("CCameraCapture::startCapture Camera size vector is empty.");
        return false;
    }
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
    case lensgrab::SourceSizeChoice::Kind::Fallback:
        logError("CCameraCapture::startCapture srcSize(%d,%d) is not found use default.", srcWidth, srcHeight);
        break;
    }

    const int initialised = initCapture(camera, modes, choice.size.cx, choice.size.cy, outWidth, outHeight, manual);
    if (initialised != 0) {
        logError("CCameraCapture::startCapture m_pVideoCapture->initCapture returns error!(0x%x)",
                 unsigned(initialised));
        return false;
    }
    const int started = startStreaming(fps);
    if (started != 0) {
        logError("CCameraCapture::startCapture m_pVideoCapture->startCapture returns error!(0x%x)", unsigned(started));
        return false;
    }
    return true;
}

int CCameraCapture::initCapture(const CameraDevice& device, const std::vector<CameraMode>& modes, int srcWidth,
                                int srcHeight, int outWidth, int outHeight, bool manual)
{
    m_deviceName = device.name;
    m_srcWidth = srcWidth;
    m_srcHeight = srcHeight;
    m_outWidth = outWidth;
    m_outHeight = outHeight;
    m_manual = manual;

    std::unique_ptr<lensgrab::CameraSession> session;
    int result = m_backend->open(device, session);
    if (result != 0 || !session) {
        result = result != 0 ? result : ENODEV;
        logError("CCameraCapture::initCapture m_pGraph->AddFilter returns error (0x%x)", unsigned(result));
        return result;
    }
    m_session = std::move(session);

    const lensgrab::CaptureFormatChoice format = lensgrab::chooseCaptureFormat(modes, srcWidth, srcHeight);
    result = format.mode ? m_session->setFormat(*format.mode) : EINVAL;
    if (result != 0) {
        logError("CCameraCapture::initCapture setCaptureResolution returns error(0x%x)! %d*%d is not supported for "
                 "this video device?",
                 unsigned(result), srcWidth, srcHeight);
        return result;
    }
    m_sampleFormat = format.mode->format;
    logInfo("CCameraCapture::initCapture sample format = %s, formatCode = %d",
            lensgrab::pixelFormatName(m_sampleFormat), format.formatCode);

    result = m_session->prepareStream();
    if (result != 0) {
        logError("CCameraCapture::initCapture RenderStream returns error(0x%x)! ", unsigned(result));
        return result;
    }
    if (m_sampleFormat == CameraPixelFormat::Mjpeg && !m_decoder.open())
        return ENOSYS;
    if (!prepareOutput())
        return EINVAL;
    return 0;
}

bool CCameraCapture::prepareOutput()
{
    m_converter.freeContext();
    if (!isDisplaySizeValid(m_outWidth, m_outHeight)) {
        logError("CCameraCapture::prepareOutput display size refused, width = %d, height = %d", m_outWidth,
                 m_outHeight);
        return false;
    }
    const int dstStride = m_outWidth * kBgraBytesPerPixel;
    switch (m_sampleFormat) {
    case CameraPixelFormat::Yuyv:
        m_converter.setupYuy2(m_srcWidth, m_srcHeight, m_outWidth, m_outHeight, dstStride,
                              CameraPixelConverter::kCodeBgra);
        break;
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24: {
        const int srcCode = m_sampleFormat == CameraPixelFormat::Rgb24 ? CameraPixelConverter::kCodeRgb24
                                                                       : CameraPixelConverter::kCodeBgr24;
        m_converter.setupPacked(m_srcWidth, m_srcHeight, m_outWidth, m_outHeight, m_srcWidth * kPackedBytesPerPixel,
                                dstStride, srcCode, CameraPixelConverter::kCodeBgra);
        break;
    }
    case CameraPixelFormat::Mjpeg:
        // The decoded picture's layout is known with the first picture.
        break;
    }
    m_frame.size = unsigned(dstStride) * unsigned(m_outHeight);
    m_frame.width = m_outWidth;
    m_frame.height = m_outHeight;
    m_frame.buffer.resize(size_t(m_frame.size) + kFrameHeaderBytes);
    putLittleEndian32(&m_frame.buffer[0], m_frame.size);
    putLittleEndian32(&m_frame.buffer[4], uint32_t(m_frame.width));
    putLittleEndian32(&m_frame.buffer[8], uint32_t(m_frame.height));
    m_frame.data = reinterpret_cast<unsigned char*>(&m_frame.buffer[kFrameHeaderBytes]);
    return true;
}

int CCameraCapture::startStreaming(int fps)
{
    if (!m_session)
        return ENODEV;
    m_fps = fps;
    const int result = m_session->start();
    if (result != 0) {
        logError("CCameraCapture::_startCapture pControl->Run() failed, error= 0x%x", unsigned(result));
        return result;
    }
    m_skipLogged = false;
    m_running = true;
    // Starting does not wait for ticks, so it may happen under the lock.
    if (!m_manual && !m_timer.start(pumpPeriodMs(fps))) {
        logError("CCameraCapture::_startCapture the frame pump did not start, fps = %d", fps);
        m_running = false;
        return EAGAIN;
    }
    return 0;
}

void CCameraCapture::stopCapture()
{
    logInfo("CCameraCapture::unInitCapture");
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    {
        // A tick that gets the lock from here on emits nothing.
        KxCSAutoLocker guard(&m_lock);
        m_running = false;
    }
    // Waits for a running tick, which can take the lock and finish.
    m_timer.stop();
    KxCSAutoLocker guard(&m_lock);
    releaseCamera();
}

void CCameraCapture::releaseCamera()
{
    m_running = false;
    if (!m_session)
        return;
    m_session->stop();
    m_session.reset();
    m_sampleBytes.clear();
    m_converter.freeContext();
}

// --- While running --------------------------------------------------------

void CCameraCapture::setOutputSize(int width, int height)
{
    KxCSAutoLocker guard(&m_lock);
    if (!isDisplaySizeValid(width, height)) {
        logError("CCameraCapture::setOutputSize display size refused, width = %d, height = %d", width, height);
        return;
    }
    m_outWidth = width;
    m_outHeight = height;
    if (m_session)
        prepareOutput();
}

void CCameraCapture::setFps(int fps)
{
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    bool restart = false;
    {
        KxCSAutoLocker guard(&m_lock);
        if (fps == m_fps)
            return;
        m_fps = fps;
        restart = m_running && !m_manual;
    }
    logInfo("CCameraCapture::setFps fps = %d", fps);
    if (!restart)
        return;
    // A running timer keeps its period: stop it (outside m_lock) and start anew.
    m_timer.stop();
    if (!m_timer.start(pumpPeriodMs(fps)))
        logError("CCameraCapture::setFps the frame pump did not restart, fps = %d", fps);
}

void CCameraCapture::pauseCapture()
{
    logInfo("CCameraCapture::pauseCapture");
    std::lock_guard<std::recursive_mutex> control(m_controlLock);
    m_timer.stop();
}

void CCameraCapture::showPropertyPage()
{
    std::optional<CameraDevice> camera;
    {
        KxCSAutoLocker guard(&m_lock);
        camera = m_captureDevice;
    }
    if (camera)
        logInfo("CCameraCapture::showPropertyPage no property page on this platform, device = %s",
                utf8(camera->name).c_str());
}

void CCameraCapture::grabFrame()
{
    KxCSAutoLocker guard(&m_lock);
    if (!m_running || !m_session)
        return;
    const int sampleBytes = m_session->copyLatestSample(m_sampleBytes, MjpegDecoder::paddingBytes());
    if (sampleBytes <= 0)
        return;
    if (!convertSample(sampleBytes))
        return;
    m_skipLogged = false;
    sigCameraFrame.emit(m_frame);
}

bool CCameraCapture::convertSample(int sampleBytes)
{
    const auto* sample = reinterpret_cast<const uint8_t*>(m_sampleBytes.constData());
    switch (m_sampleFormat) {
    case CameraPixelFormat::Yuyv:
        return sampleSizeMatches(sampleBytes, m_srcWidth * m_srcHeight * kYuyvBytesPerPixel) &&
               m_converter.convertYuy2(sample, m_frame.data);
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24:
        // V4L2 delivers 24-bit pictures top-down: no flip.
        return sampleSizeMatches(sampleBytes, m_srcWidth * m_srcHeight * kPackedBytesPerPixel) &&
               m_converter.convertPacked(sample, m_frame.data, false);
    case CameraPixelFormat::Mjpeg:
        return convertMjpegSample(sampleBytes);
    }
    return false;
}

bool CCameraCapture::convertMjpegSample(int sampleBytes)
{
    const auto* sample = reinterpret_cast<const uint8_t*>(m_sampleBytes.constData());
    const AVFrame* picture = m_decoder.decode(sample, sampleBytes);
    if (!picture) {
        noteSkippedSample("the MJPEG sample does not decode", sampleBytes);
        return false;
    }
    if (picture->width != m_srcWidth || picture->height != m_srcHeight) {
        noteSkippedSample("the MJPEG picture has another size", sampleBytes);
        return false;
    }
    if (!m_converter.setupPlanar(picture->width, picture->height, AVPixelFormat(picture->format),
                                 picture->color_range == AVCOL_RANGE_JPEG, m_outWidth, m_outHeight,
                                 m_outWidth * kBgraBytesPerPixel, CameraPixelConverter::kCodeBgra))
        return false;
    return m_converter.convertPlanar(picture->data, picture->linesize, m_frame.data);
}

bool CCameraCapture::sampleSizeMatches(int sampleBytes, int expectedBytes)
{
    if (sampleBytes == expectedBytes)
        return true;
    noteSkippedSample("the sample size does not match its format", sampleBytes);
    return false;
}

void CCameraCapture::noteSkippedSample(const char* reason, int sampleBytes)
{
    if (m_skipLogged)
        return;
    m_skipLogged = true;
    logWarning("CCameraCapture::grabFrame sample skipped: %s, bytes = %d, format = %s, width = %d, height = %d",
               reason, sampleBytes, lensgrab::pixelFormatName(m_sampleFormat), m_srcWidth, m_srcHeight);
}
