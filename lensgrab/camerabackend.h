#pragma once
// The seam between the engine and the platform's camera service: device
// enumeration, the modes a device offers, and opening a device.

#include "cameramode.h"

#include <memory>
#include <vector>

namespace lensgrab {

class CameraSession;

class CameraBackend {
public:
    virtual ~CameraBackend() = default;

    // Capture devices in enumeration order; false when the enumeration
    // itself failed (no devices is a successful, empty answer).
    virtual bool listDevices(std::vector<CameraDevice>& devices) = 0;
    // The modes of `device` in formats the engine converts, in the device's
    // order. 0 or an error code.
    virtual int listModes(const CameraDevice& device, std::vector<CameraMode>& modes) = 0;
    // 0 and a session, or an error code.
    virtual int open(const CameraDevice& device, std::unique_ptr<CameraSession>& session) = 0;
};

} // namespace lensgrab
