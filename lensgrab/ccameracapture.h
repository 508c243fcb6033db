#pragma once
// The camera engine: opens a camera through its backend, polls the newest
// sample on a multimedia timer, converts it to BGRA pixels of the display
// size and emits it through sigCameraFrame on the timer thread.
//
// Locks: the camera, the sample, the converter and the frame record are one
// Locked (`m_capture`); ticks take it and emit under it. `m_controlLock`
// serialises the operations that start and stop the pump. The timer is only
// ever stopped with `m_controlLock` held and `m_capture` free, so a tick
// waiting for `m_capture` can always finish.

#include "camerabackend.h"
#include "camerapixelconverter.h"
#include "camerasession.h"
#include "cmultimediatimer.h"
#include "ilensgrab.h"
#include "kxbytearray.h"
#include "kxcriticalsection.h"
#include "locked.h"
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
    // The open camera and what each tick makes of its newest sample.
    class Capture {
    public:
        explicit Capture(const std::string& swscaleLibrary) : converter(swscaleLibrary) {}

        // The frame record and the converter for the display size; false when
        // the size is refused.
        bool prepareOutput();
        // Stops and closes the camera; the selected device is kept.
        void releaseCamera();
        // The newest sample, `sampleBytes` long, to frame pixels.
        bool convertSample(int sampleBytes);

        std::optional<lensgrab::CameraDevice> captureDevice;  // kept until the next selection
        std::unique_ptr<lensgrab::CameraSession> session;     // null when not initialised
        std::wstring deviceName;
        lensgrab::CameraPixelFormat sampleFormat = lensgrab::CameraPixelFormat::Yuyv;
        KxByteArray sampleBuffer;  // the newest sample, as the camera gave it
        bool skipLogged = false;   // a run of unusable samples is logged once, not every tick
        KxVelvane::CameraFrameInfo frame;
        bool running = false;
        bool manual = false;
        int fps = 0;
        CameraPixelConverter converter;
        MjpegDecoder decoder;
        int srcWidth = 0;
        int srcHeight = 0;
        int outWidth = 0;
        int outHeight = 0;

    private:
        bool convertMjpegSample(int sampleBytes);
        bool sampleSizeMatches(int sampleBytes, int expectedBytes);
        void noteSkippedSample(const char* reason, int sampleBytes);
    };

    bool getVideoDevice(std::vector<lensgrab::CameraDevice>& devices);
    static int selectVideoDeviceByName(const std::wstring& name, const std::vector<lensgrab::CameraDevice>& devices,
                                       lensgrab::CameraDevice& device);
    // The steps of a start, on the capture the caller holds.
    bool startLocked(Capture& capture, const std::wstring& device, int srcWidth, int srcHeight, int outWidth,
                     int outHeight, int fps, bool manual);
    int initCapture(Capture& capture, const lensgrab::CameraDevice& device,
                    const std::vector<lensgrab::CameraMode>& modes, int srcWidth, int srcHeight, int outWidth,
                    int outHeight, bool manual);
    int startStreaming(Capture& capture, int fps);

    std::unique_ptr<lensgrab::CameraBackend> m_backend;
    Locked<Capture, KxCriticalSection> m_capture;
    std::recursive_mutex m_controlLock;
    // Last, so it is the first member destroyed.
    CMultimediaTimer m_timer;
};
