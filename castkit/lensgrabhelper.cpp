/*
 * Opens and closes the camera, keeps the settings and the listeners in step with its state, and
 * passes its pictures to the scene engine. startCamera and stopCamera both report through
 * announceCamera, so the scene, the data center, the application and the desktop toolbar hear the
 * same state. Frames take a separate path, from the engine's signal through onCameraFrame to the
 * scene.
 */
#include "lensgrabhelper.h"

#include "applivedatacenter.h"
#include "castkit.h"
#include "logger.h"
#include "pubfunc.h"
#include "scenemixhelper.h"
#include "screengrabhelper.h"
#include "uiconfigure.h"
#include "unicode.h"

LensgrabHelper::LensgrabHelper(Castkit& castkit)
    : EngineHelper(castkit, "lensgrab", "createLensgrab", EngineLoad::WithDependencies)
{
}

LensgrabHelper::~LensgrabHelper()
{
    releaseEngine();
}

void LensgrabHelper::loadEngine(const std::wstring& folder)
{
    if (!loadOnce(folder))
        return;
    if (m_engine)
        m_engine->sigCameraFrame.connect(this, &LensgrabHelper::onCameraFrame);
    AppLiveDataCenter* center = m_castkit.dataCenter();
    center->sigLiveStart.connect(this, &LensgrabHelper::on_sigLiveStart);
    center->sigLiveStop.connect(this, &LensgrabHelper::on_sigLiveStop);
    center->sigSettingsChanged.connect(this, &LensgrabHelper::onSettingsChanged);
}

// The running camera is recognised by the device name in the settings, which a successful start
// stores. Another name closes the running camera first, so listeners hear "closed" before they
// hear the outcome of the new start.
void LensgrabHelper::startCamera(const std::wstring& device, int sourceWidth, int sourceHeight, int displayWidth,
                                 int displayHeight, int fps, bool manual)
{
    UIConfigure* settings = m_castkit.settings();
    const std::wstring lastDevice = settings->getCameraDevice();
    logInfo("LensgrabHelper::startCamera m_bCameraStarted=%d, deviceName=%s, deviceNameLast=%s, displayWidth=%d, "
            "displayHeight=%d",
            m_cameraStarted ? 1 : 0, kxplat::wideToUtf8(device).c_str(), kxplat::wideToUtf8(lastDevice).c_str(),
            displayWidth, displayHeight);
    if (m_cameraStarted) {
        if (device == lastDevice)
            return;
        stopCamera();
    }
    // A missing engine takes the same path as a capture that would not start.
    if (m_engine &&
        m_engine->startCapture(device, sourceWidth, sourceHeight, displayWidth, displayHeight, fps, manual)) {
        // The state and the settings are updated before the announcement, so a listener that reads
        // them while being told finds the new values.
        m_cameraStarted = true;
        m_displayWidth = displayWidth;
        m_displayHeight = displayHeight;
        settings->setCameraDevice(device);
        settings->setCameraDisplaySize(displayWidth, displayHeight);
        announceCamera(true);
        return;
    }
    // A failed start leaves no device name behind and is announced as a closed camera.
    settings->setCameraDevice(std::wstring());
    announceCamera(false);
    m_displayWidth = 0;
    m_displayHeight = 0;
}

// Does not check whether a camera runs, so a call without one still announces "closed" and resets
// the display size.
void LensgrabHelper::stopCamera()
{
    logInfo("LensgrabHelper::stopCamera");
    m_cameraStarted = false;
    m_displayWidth = 0;
    m_displayHeight = 0;
    announceCamera(false);
    m_castkit.settings()->setCameraDisplaySize(0, 0);
    if (m_engine)
        m_engine->stopCapture();
}

// The scene and desktop helpers may be absent and are checked; the data center is used unchecked
// and has to exist before a camera is started or stopped.
void LensgrabHelper::announceCamera(bool opened)
{
    if (ScenemixHelper* scene = m_castkit.scenemixHelper())
        scene->setCameraOpenStatus(opened);
    m_castkit.dataCenter()->setCameraOpened(opened);
    m_castkit.sigCamOpenStatus.emit(opened);
    if (ScreengrabHelper* desktop = m_castkit.screengrabHelper())
        desktop->setCameraOpened(opened);
}

void LensgrabHelper::setFps(int fps)
{
    if (m_engine)
        m_engine->setFps(fps);
}

void LensgrabHelper::grabFrame()
{
    if (m_engine)
        m_engine->grabFrame();
}

void LensgrabHelper::getVideoDevices(std::vector<std::wstring>& names)
{
    if (m_engine)
        m_engine->getVideoDevices(names);
}

void LensgrabHelper::getOutputSize(const std::wstring& device, std::vector<tagSIZE>& sizes)
{
    if (m_engine)
        m_engine->getOutputSize(device, sizes);
}

// Each picture is stamped with the clock at the moment it arrives here, not with a time from the
// camera.
void LensgrabHelper::onCameraFrame(const KxVelvane::CameraFrameInfo& frame)
{
    // The camera's timer thread; the scene copies the picture inside the call.
    if (ScenemixHelper* scene = m_castkit.scenemixHelper())
        scene->pushCameraFrame(reinterpret_cast<const char*>(frame.data), frame.size, frame.width, frame.height,
                               static_cast<unsigned long>(pubfunc::getQPCTimeMS()));
}

// Only logs: a live does not open the camera by itself, startCamera does.
void LensgrabHelper::on_sigLiveStart()
{
    logInfo("LensgrabHelper::on_sigLiveStart");
}

void LensgrabHelper::on_sigLiveStop()
{
    stopCamera();
}

// The camera follows the video frame rate of the settings, whether or not it is running at the
// moment.
void LensgrabHelper::onSettingsChanged()
{
    setFps(m_castkit.settings()->getVideoFps());
}
