#pragma once
// The camera engine: opens a camera through its backend, polls the newest
// sample on a multimedia timer, converts it to BGRA pixels of the display
// size and emits it through sigCameraFrame on the timer thread.
//
// Locks: `m_lock` guards the camera, the sample, the converter and the frame
// record; ticks take it and emit under it. `m_controlLock` serialises the
// operations that start and stop the pump. The timer is only ever stopped
// with `m_controlLock` held and `m_lock` free, so a tick waiting for `m_lock`
// can always finish.

#include "camerabackend.h"
#include "camerapixelconverter.h"
#include "camerasession.h"
#include "cmultimediatimer.h"
#include "ilensgrab.h"
#include "kxbytearray.h"
#include "kxcriticalsection.h"
#include "mjpegdecoder.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CCameraCapture final : public KxVelvane::ILensgrab, public sigslot::has_slots {
public:
    explicit CCameraCapture(std::unique_ptr<lensgrab::CameraBackend> backend,
                            const std::string& swscaleLibrary = CameraPixelConverter::kDefaultLibrary);
    ~CCameraCapture() override;

    void release() override;
    bool startCapture(const std::wstring& device, int srcWidth, int srcHeight, int outWidth, int outHeight,
                      int fps, bool manual) override;
    void stopCapture() override;
    bool getVideoDevices(std::vector<std::wstring>& names) override;
    void getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes) override;
    void setOutputSize(int width, int height) override;
    void grabFrame() override;
    void setFps(int fps) override;
    void pauseCapture() override;
    void showPropertyPage() override;

    // The pump's period for a rate: 1000 / fps ms, a rate below 1 counting as 12.
    static unsigned int pumpPeriodMs(int fps);

private:
    bool getVideoDevice(std::vector<lensgrab::CameraDevice>& devices);
    static int selectVideoDeviceByName(const std::wstring& name, const std::vector<lensgrab::CameraDevice>& devices,
                                       lensgrab::CameraDevice& device);
    // The steps of a start; each runs with m_lock held.
    bool startLocked(const std::wstring& device, int srcWidth, int srcHeight, int outWidth, int outHeight, int fps,
                     bool manual);
    int initCapture(const lensgrab::CameraDevice& device, const std::vector<lensgrab::CameraMode>& modes,
                    int srcWidth, int srcHeight, int outWidth, int outHeight, bool manual);
    bool prepareOutput();
    int startStreaming(int fps);
    void releaseCamera();
    // One sample to frame pixels; m_lock held.
    bool convertSample(int sampleBytes);
    bool convertMjpegSample(int sampleBytes);
    bool sampleSizeMatches(int sampleBytes, int expectedBytes);
    void noteSkippedSample(const char* reason, int sampleBytes);

    std::unique_ptr<lensgrab::CameraBackend> m_backend;
    std::optional<lensgrab::CameraDevice> m_captureDevice;  // kept until the next selection
    std::unique_ptr<lensgrab::CameraSession> m_session;     // null when not initialised
    std::wstring m_deviceName;
    lensgrab::CameraPixelFormat m_sampleFormat = lensgrab::CameraPixelFormat::Yuyv;
    KxByteArray m_sampleBytes;
    bool m_skipLogged = false;  // a run of unusable samples is logged once, not every tick
    KxVelvane::CameraFrameInfo m_frame;
    bool m_running = false;
    bool m_manual = false;
    int m_fps = 0;
    CameraPixelConverter m_converter;
    MjpegDecoder m_decoder;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_outWidth = 0;
    int m_outHeight = 0;
    KxCriticalSection m_lock;
    std::recursive_mutex m_controlLock;
    // Last, so it is the first member destroyed.
    CMultimediaTimer m_timer;
};
