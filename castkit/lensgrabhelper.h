#pragma once
// Drives the camera engine: opens and closes the camera the scene asks for,
// answers the scene's device and size questions, and passes each camera
// picture to the scene engine on the camera's timer thread.

#include "enginehelper.h"
#include "ilensgrab.h"

#include <string>
#include <vector>

class LensgrabHelper : public EngineHelper<KxVelvane::ILensgrab> {
public:
    explicit LensgrabHelper(Castkit& castkit);
    ~LensgrabHelper() override;

    // Loads liblensgrab.so from `folder` and connects; runs once.
    void loadEngine(const std::wstring& folder);
    bool isCameraStarted() const { return m_cameraStarted; }

    // The same camera while it runs changes nothing; another one replaces it.
    void startCamera(const std::wstring& device, int sourceWidth, int sourceHeight, int displayWidth,
                     int displayHeight, int fps, bool manual);
    void stopCamera();
    void setFps(int fps);
    void grabFrame();
    void getVideoDevices(std::vector<std::wstring>& names);
    void getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes);

private:
    void onCameraFrame(const KxVelvane::CameraFrameInfo& frame);
    void on_sigLiveStart();
    void on_sigLiveStop();
    void onSettingsChanged();
    // Tells the scene, the application and the desktop toolbar.
    void announceCamera(bool opened);

    bool m_cameraStarted = false;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
};
