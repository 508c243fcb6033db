#pragma once
// The scene engine's interface: desktop and camera frames in, composed
// frames of the output size out through sigComposedFrame on the engine's
// output thread. Every operation but the two frame deliveries is called on
// the GUI thread.

#include "kxsize.h"
#include "sigslot.h"

#include <string>
#include <vector>

class QGraphicsWidget;

namespace KxVelvane {

class IScenemix {
public:
    xsignals::signal<void(const std::wstring& device, tagSIZE sourceSize, tagSIZE displaySize, int fps, bool manual)>
        sigStartCamera;
    xsignals::signal<void(int fps)> sigSetCameraFps;
    xsignals::signal<void()> sigStopCamera;
    xsignals::signal<void()> sigGrabCameraFrame;
    xsignals::signal<void(int width, int height)> sigPreviewSizeChanged;
    // Lent for the call: 32-bit B, G, R, A pixels, rows top-down.
    xsignals::signal<void(unsigned char* bits, unsigned int bytesPerLine, KXSize size, unsigned long timestampMs)>
        sigComposedFrame;
    xsignals::signal<void(unsigned int width, unsigned int height)> sigCanvasSizeChanged;
    xsignals::signal<void(const std::string& taskId, const std::wstring& text)> sigCheckFilterWord;
    // The receiver fills the vector before the emission returns.
    xsignals::signal<void(std::vector<std::wstring>& names)> sigGetCameraDevices;
    xsignals::signal<void(std::wstring device, std::vector<tagSIZE>& sizes)> sigGetCameraSizes;

    virtual ~IScenemix() = default;
    virtual void release() = 0;
    virtual void init(int fps) = 0;
    virtual void uninit() = 0;
    virtual int getCanvasWidth() = 0;
    virtual int getCanvasHeight() = 0;
    virtual void setLayersEditable(bool editable) = 0;
    virtual void setOutputSize(int width, int height) = 0;
    // Desktop capture send thread; the frame is composed inside the call.
    virtual void pushDesktopFrame(const char* data, unsigned int size, int width, int height,
                                  unsigned long timestampMs) = 0;
    // Camera timer thread.
    virtual void pushCameraFrame(const char* data, unsigned int size, int width, int height,
                                 unsigned long timestampMs) = 0;
    virtual void setCameraOpenStatus(bool opened) = 0;
    virtual void onFilterWordResult(const std::string& taskId, bool valid) = 0;
    virtual void showPreview(QGraphicsWidget* parent) = 0;
    virtual void hidePreview() = 0;
    virtual void addCameraLayer() = 0;
    virtual void removeCameraLayers() = 0;
    virtual void addTextLayer() = 0;
    virtual void addPictureLayer() = 0;
};

} // namespace KxVelvane

extern "C" {
using CreateScenemixFunc = KxVelvane::IScenemix* (*)();
}
