#pragma once
// A camera backend without hardware: devices with the modes a test gives
// them, whose sessions deliver the test pattern in the opened format. The
// engine's own selection, pump, conversion and header code run on top.

#include "camerabackend.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lensgrabtest {

struct SyntheticDevice {
    std::wstring name;
    std::string identity;
    std::vector<lensgrab::CameraMode> modes;
};

// What the engine did with the synthetic camera, and how its samples look.
// Shared by the backend and its sessions, so a test keeps it beyond the
// engine that owns the backend. Safe on any thread.
class SyntheticCameraProbe {
public:
    // The device and mode of the last format set.
    std::optional<std::wstring> openedDevice() const;
    std::optional<lensgrab::CameraMode> openedMode() const;
    int openSessions() const;
    // Samples are cut (or grown) to this many bytes; -1 delivers them whole.
    void setSampleBytes(int bytes);

    // For the sessions.
    void noteFormat(const std::wstring& device, const lensgrab::CameraMode& mode);
    void noteSession(int change);
    int sampleBytes() const;

private:
    mutable std::mutex m_lock;
    std::optional<std::wstring> m_openedDevice;
    std::optional<lensgrab::CameraMode> m_openedMode;
    int m_openSessions = 0;
    int m_sampleBytes = -1;
};

class SyntheticCamera final : public lensgrab::CameraBackend {
public:
    explicit SyntheticCamera(std::vector<SyntheticDevice> devices);

    bool listDevices(std::vector<lensgrab::CameraDevice>& devices) override;
    int listModes(const lensgrab::CameraDevice& device, std::vector<lensgrab::CameraMode>& modes) override;
    int open(const lensgrab::CameraDevice& device, std::unique_ptr<lensgrab::CameraSession>& session) override;

    std::shared_ptr<SyntheticCameraProbe> probe() const { return m_probe; }

private:
    const SyntheticDevice* find(const lensgrab::CameraDevice& device) const;

    std::vector<SyntheticDevice> m_devices;
    std::shared_ptr<SyntheticCameraProbe> m_probe = std::make_shared<SyntheticCameraProbe>();
};

lensgrab::CameraMode mode(lensgrab::CameraPixelFormat format, int width, int height);

} // namespace lensgrabtest
