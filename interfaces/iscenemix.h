#pragma once
// The scene composition engine's interface. The broadcast facade drives the
// scene from the GUI thread, lends desktop frames (desktop capture's send
// thread) and camera frames (multimedia timer thread), and receives every
// composed frame on the engine's output thread through sigComposedFrame.

#include "framelease.h"
#include "kxsize.h"
#include "sigslot.h"

#include <cstdint>
#include <string>
#include <vector>

class QGraphicsWidget;

namespace KxVelvane {

class IScenemix {
public:
    // Camera requests, on the thread that changed the camera layer (GUI):
    // device, source size, display size, frame rate, manual.
    xsignals::signal<void(const std::wstring&, tagSIZE, tagSIZE, int, bool)> sigStartCamera;
    xsignals::signal<void(int)> sigSetCameraFps;  // never emitted by the engine
    xsignals::signal<void()> sigStopCamera;
    xsignals::signal<void()> sigGrabCameraFrame;  // never emitted by the engine
    // The preview size that setOutputSize derived (width, height).
    xsignals::signal<void(int, int)> sigPreviewSizeChanged;
    // Output thread: the watermarked BGRA canvas (bits, bytes per line, size,
    // time stamp in ms), lent for the duration of the call.
    xsignals::signal<void(unsigned char*, unsigned, KXSize, unsigned long)> sigComposedFrame;
    xsignals::signal<void(unsigned, unsigned)> sigCanvasSizeChanged;
    // A keyword check: task id and text; the answer comes back through
    // onFilterWordResult with the same id.
    xsignals::signal<void(const std::string&, const std::wstring&)> sigCheckFilterWord;
    // Queries answered before the emission returns: the receiver fills the vector.
    xsignals::signal<void(std::vector<std::wstring>&)> sigGetCameraDevices;
    xsignals::signal<void(std::wstring, std::vector<tagSIZE>&)> sigGetCameraSizes;

    // The facade releases through release(), never by deleting.
    virtual ~IScenemix() = default;

    // Stops the engine when started and deletes the single instance.
    virtual void release() = 0;
    // Starts the composition and its output thread and builds the scene's
    // layers; a second call before uninit does nothing.
    virtual void init(int fps) = 0;
    // Saves the scene, stops the output thread, deletes the composition;
    // harmless when not started.
    virtual void uninit() = 0;
    // The canvas (composed frame) size: 1280 x 768 until setOutputSize.
    virtual int getCanvasWidth() = 0;
    virtual int getCanvasHeight() = 0;
    virtual void setLayersEditable(bool editable) = 0;
    // Canvas size and the preview size derived from it; then
    // sigPreviewSizeChanged. A zero height is refused.
    virtual void setOutputSize(int width, int height) = 0;
    // One desktop frame (32-bit BGRA, top-down, width x 4 bytes per line),
    // composed inside the call. Desktop capture's send thread.
    virtual void pushDesktopFrame(const char* data, unsigned size, int width, int height,
                                  unsigned long timestampMs) = 0;
    // The same for a frame the engine may keep through `lease`: when it
    // covers the canvas, the layers are drawn over it and it is emitted as
    // the composed frame, without a copy.
    virtual void pushKeepableDesktopFrame(const char* data, unsigned size, int width, int height,
                                          unsigned long timestampMs, FrameLease& lease) = 0;
    // One camera frame (32-bit BGRA), copied by the camera layers inside the
    // call. Multimedia timer thread.
    virtual void pushCameraFrame(const char* data, unsigned size, int width, int height,
                                 unsigned long timestampMs) = 0;
    virtual void setCameraOpenStatus(bool opened) = 0;
    virtual void onFilterWordResult(const std::string& taskId, bool valid) = 0;
    virtual void showPreview(QGraphicsWidget* parent) = 0;
    // Hides the preview and saves the scene; the composition goes on.
    virtual void hidePreview() = 0;
    virtual void addCameraLayer() = 0;
    virtual void removeCameraLayers() = 0;
    virtual void addTextLayer() = 0;
    virtual void addPictureLayer() = 0;
    // Desktop frames dropped since init for want of a free canvas (the
    // output thread behind), kept after uninit.
    virtual uint64_t droppedFrames() = 0;
};

} // namespace KxVelvane

extern "C" {
using CreateScenemixFunc = KxVelvane::IScenemix* (*)();
}
