#pragma once
// What a camera backend reports of a device: the devices themselves and the
// formats and sizes they deliver.

#include <cstdint>
#include <string>

namespace lensgrab {

// The sample layouts the engine can convert. Zero is not a format.
enum class CameraPixelFormat {
    Yuyv = 1,   // packed 4:2:2, Y0 U Y1 V
    Rgb24,      // packed R, G, B bytes, top-down
    Bgr24,      // packed B, G, R bytes, top-down
    Mjpeg,      // one JPEG picture per sample
};

const char* pixelFormatName(CameraPixelFormat format);

struct CameraMode {
    CameraPixelFormat format = CameraPixelFormat::Yuyv;
    int width = 0;
    int height = 0;
    // The backend's own code of the format (a V4L2 fourcc), since one of ours
    // may stand for several of the device's.
    uint32_t nativeCode = 0;
};

struct CameraDevice {
    std::wstring name;     // friendly name, unique within one listing
    std::string identity;  // tells two cameras of the same model apart
    std::string path;      // where the backend opens it
};

} // namespace lensgrab
