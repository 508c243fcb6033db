#pragma once
// The camera service on Linux: V4L2 capture devices among the video nodes
// of a device folder (/dev), their formats and sizes, and streaming
// sessions on them.

#include "camerabackend.h"

#include <string>

class V4l2Camera final : public lensgrab::CameraBackend {
public:
    explicit V4l2Camera(std::string deviceFolder = "/dev");

    bool listDevices(std::vector<lensgrab::CameraDevice>& devices) override;
    int listModes(const lensgrab::CameraDevice& device, std::vector<lensgrab::CameraMode>& modes) override;
    int open(const lensgrab::CameraDevice& device, std::unique_ptr<lensgrab::CameraSession>& session) override;

private:
    std::string m_deviceFolder;
};
