#pragma once
// Drives the scene engine: initialises it when desktop capture starts, hands
// it desktop and camera frames, passes each composed frame to the encoder on
// the engine's output thread, and relays the scene's camera requests and
// questions to the camera helper.

#include "enginehelper.h"
#include "iscenemix.h"

#include <atomic>
#include <string>
#include <vector>

class Castkit;
class QGraphicsWidget;

class ScenemixHelper : public EngineHelper<KxVelvane::IScenemix> {
public:
    explicit ScenemixHelper(Castkit& castkit);
    ~ScenemixHelper() override;

    // Loads libscenemix.so from `folder` and connects; runs once.
    void loadEngine(const std::wstring& folder);

    // Starts the composition at the configured frame rate and output size.
    void startPreview();
    // Hides the preview and ends the composition. Capture and camera must
    // have stopped: no frame may be on its way into the scene.
    void stopPreview();
    // Hides the preview; the composition goes on.
    void hidePreview();

    // Send thread and camera timer thread.
    void pushDesktopFrame(const char* data, unsigned int size, int width, int height, unsigned long timestampMs);
    void pushKeepableDesktopFrame(const char* data, unsigned int size, int width, int height,
                                  unsigned long timestampMs, KxVelvane::FrameLease& lease);
    void pushCameraFrame(const char* data, unsigned int size, int width, int height, unsigned long timestampMs);

    void setCameraOpenStatus(bool opened);
    void showPreview(QGraphicsWidget* parent);
    void addCameraLayer();
    void removeCameraLayers();
    void addTextLayer();
    void addPictureLayer();
    void onFilterWordResult(const std::string& taskId, bool valid);

private:
    void onStartCamera(const std::wstring& device, tagSIZE source, tagSIZE display, int fps, bool manual);
    void onSetCameraFps(int fps);
    void onStopCamera();
    void onGrabCameraFrame();
    void onPreviewSizeChanged(int width, int height);
    void onComposedFrame(unsigned char* bits, unsigned int bytesPerLine, KxVelvane::KXSize size,
                         unsigned long timestampMs);
    void onCheckFilterWord(const std::string& taskId, const std::wstring& text);
    void onGetCameraDevices(std::vector<std::wstring>& names);
    void onGetCameraSizes(std::wstring device, std::vector<tagSIZE>& sizes);
    void on_sigLiveStart();
    void on_sigLiveStop();
    void onSettingsChanged();

    std::atomic<unsigned> m_composedFrames{0};  // to the encoder, since the live started
};
