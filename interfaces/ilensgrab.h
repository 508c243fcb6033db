#pragma once
// The camera engine's interface: camera and size lists, and a camera started
// at a source size whose pictures leave, converted to the display size,
// through sigCameraFrame on the engine's timer thread.

#include "kxsize.h"
#include "sigslot.h"

#include <string>
#include <vector>

namespace KxVelvane {

// One camera picture, lent for the duration of the signal call. `buffer`
// starts with three 32-bit little-endian values (size, width, height) and
// holds the pixels behind them: B, G, R, A bytes, rows top-down, each row
// exactly width x 4 bytes.
struct CameraFrameInfo {
    std::string buffer;
    unsigned char* data = nullptr;  // the first pixel byte, 12 bytes into buffer
    unsigned int size = 0;          // pixel bytes: width x height x 4
    int width = 0;
    int height = 0;
};

class ILensgrab {
public:
    xsignals::signal<void(const CameraFrameInfo&)> sigCameraFrame;

    // Stops the camera and frees everything the engine holds.
    virtual ~ILensgrab() = default;
    // Deletes the object; the only way the facade gives an engine back.
    virtual void release() = 0;
    // Opens `device` (by friendly name; the first camera when empty or not
    // found) at the offered size nearest to srcWidth x srcHeight and starts
    // the frame pump at `fps` (0: 12). With `manual` the pump emits nothing
    // and pictures come only from grabFrame().
    virtual bool startCapture(const std::wstring& device, int srcWidth, int srcHeight, int outWidth,
                              int outHeight, int fps, bool manual) = 0;
    virtual void stopCapture() = 0;
    // Appends the friendly names of the cameras; true when the enumeration worked.
    virtual bool getVideoDevices(std::vector<std::wstring>& names) = 0;
    // Appends the capture sizes the named camera offers, up to 1920 x 1080,
    // 1280 x 720 first.
    virtual void getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes) = 0;
    virtual void setOutputSize(int width, int height) = 0;
    // One poll of the camera, the same work as a tick of the pump.
    virtual void grabFrame() = 0;
    virtual void setFps(int fps) = 0;
    // Stops the pump; the camera keeps running.
    virtual void pauseCapture() = 0;
    virtual void showPropertyPage() = 0;
};

} // namespace KxVelvane

extern "C" {
using CreateLensgrabFunc = KxVelvane::ILensgrab* (*)();
}
