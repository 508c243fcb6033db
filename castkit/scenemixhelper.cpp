/*
 * Stands between the scene engine and the rest of the application. Calls from outside are passed
 * down to the engine, and do nothing when none is loaded. The engine's signals come back up here
 * and go on to the camera helper, to the encoder or to the facade's own signals. Those helpers are
 * asked for at each signal instead of being kept, so one that is absent just means the request is
 * dropped. The data center's signals tie the preview's end and the frame count to the live.
 */
#include "scenemixhelper.h"

#include "applivedatacenter.h"
#include "castkit.h"
#include "encoderhelper.h"
#include "lensgrabhelper.h"
#include "logger.h"
#include "uiconfigure.h"

ScenemixHelper::ScenemixHelper(Castkit& castkit)
    : EngineHelper(castkit, "scenemix", "createScenemix", EngineLoad::WithDependencies)
{
}

ScenemixHelper::~ScenemixHelper()
{
    // The slots are cut first, so that nothing the engine signals while shutting down reaches a
    // helper being destroyed. The release comes last because uninit still needs the engine.
    disconnect_all();
    if (m_engine)
        m_engine->uninit();
    releaseEngine();
}

void ScenemixHelper::loadEngine(const std::wstring& folder)
{
    // The connections below have no check of their own against repetition; going through them
    // twice would run each slot twice per signal.
    if (!loadOnce(folder))
        return;
    if (m_engine) {
        m_engine->sigStartCamera.connect(this, &ScenemixHelper::onStartCamera);
        m_engine->sigSetCameraFps.connect(this, &ScenemixHelper::onSetCameraFps);
        m_engine->sigStopCamera.connect(this, &ScenemixHelper::onStopCamera);
        m_engine->sigGrabCameraFrame.connect(this, &ScenemixHelper::onGrabCameraFrame);
        m_engine->sigPreviewSizeChanged.connect(this, &ScenemixHelper::onPreviewSizeChanged);
        m_engine->sigComposedFrame.connect(this, &ScenemixHelper::onComposedFrame);
        m_engine->sigCheckFilterWord.connect(this, &ScenemixHelper::onCheckFilterWord);
        m_engine->sigGetCameraDevices.connect(this, &ScenemixHelper::onGetCameraDevices);
        m_engine->sigGetCameraSizes.connect(this, &ScenemixHelper::onGetCameraSizes);
    }
    // Connected even without an engine, so the slots reached from here have to check m_engine
    // themselves.
    AppLiveDataCenter* center = m_castkit.dataCenter();
    center->sigLiveStart.connect(this, &ScenemixHelper::on_sigLiveStart);
    center->sigLiveStop.connect(this, &ScenemixHelper::on_sigLiveStop);
    center->sigSettingsChanged.connect(this, &ScenemixHelper::onSettingsChanged);
}

void ScenemixHelper::startPreview()
{
    if (!m_engine)
        return;
    UIConfigure* settings = m_castkit.settings();
    const UIConfigure::VideoSize size = settings->getVideoSize();
    logInfo("ScenemixHelper::startPreview fps = %d width = %d height = %d", settings->getVideoFps(), size.width,
            size.height);
    // The frame rate is handed over only here. onSettingsChanged passes on the size alone, so a
    // changed rate reaches the engine with the next startPreview.
    m_engine->init(settings->getVideoFps());
    m_engine->setOutputSize(size.width, size.height);
}

void ScenemixHelper::stopPreview()
{
    logInfo("ScenemixHelper::stopPreview");
    if (!m_engine)
        return;
    // Hidden while the engine is still initialised; uninit then ends what init in startPreview
    // began.
    m_engine->hidePreview();
    m_engine->uninit();
}

void ScenemixHelper::hidePreview()
{
    if (m_engine)
        m_engine->hidePreview();
}

void ScenemixHelper::pushDesktopFrame(const char* data, unsigned int size, int width, int height,
                                      unsigned long timestampMs)
{
    if (m_engine)
        m_engine->pushDesktopFrame(data, size, width, height, timestampMs);
}

void ScenemixHelper::pushKeepableDesktopFrame(const char* data, unsigned int size, int width, int height,
                                              unsigned long timestampMs, KxVelvane::FrameLease& lease)
{
    // The lease is passed on by reference; without an engine it comes back to the caller
    // untouched.
    if (m_engine)
        m_engine->pushKeepableDesktopFrame(data, size, width, height, timestampMs, lease);
}

void ScenemixHelper::pushCameraFrame(const char* data, unsigned int size, int width, int height,
                                     unsigned long timestampMs)
{
    if (m_engine)
        m_engine->pushCameraFrame(data, size, width, height, timestampMs);
}

void ScenemixHelper::setCameraOpenStatus(bool opened)
{
    if (m_engine)
        m_engine->setCameraOpenStatus(opened);
}

void ScenemixHelper::showPreview(QGraphicsWidget* parent)
{
    if (m_engine)
        m_engine->showPreview(parent);
}

void ScenemixHelper::addCameraLayer()
{
    if (m_engine)
        m_engine->addCameraLayer();
}

void ScenemixHelper::removeCameraLayers()
{
    if (m_engine)
        m_engine->removeCameraLayers();
}

void ScenemixHelper::addTextLayer()
{
    if (m_engine)
        m_engine->addTextLayer();
}

void ScenemixHelper::addPictureLayer()
{
    if (m_engine)
        m_engine->addPictureLayer();
}

// Answers onCheckFilterWord, matched by taskId alone. No list of open checks is kept here, so an
// answer that comes late or twice is still handed to the engine.
void ScenemixHelper::onFilterWordResult(const std::string& taskId, bool valid)
{
    if (m_engine)
        m_engine->onFilterWordResult(taskId, valid);
}

void ScenemixHelper::onStartCamera(const std::wstring& device, tagSIZE source, tagSIZE display, int fps,
                                   bool manual)
{
    // The sizes are flattened with the source first: a source of 1280x720 shown at 320x180 arrives
    // as 1280, 720, 320, 180.
    if (LensgrabHelper* camera = m_castkit.lensgrabHelper())
        camera->startCamera(device, source.cx, source.cy, display.cx, display.cy, fps, manual);
}

void ScenemixHelper::onSetCameraFps(int fps)
{
    if (LensgrabHelper* camera = m_castkit.lensgrabHelper())
        camera->setFps(fps);
}

void ScenemixHelper::onStopCamera()
{
    if (LensgrabHelper* camera = m_castkit.lensgrabHelper())
        camera->stopCamera();
}

void ScenemixHelper::onGrabCameraFrame()
{
    if (LensgrabHelper* camera = m_castkit.lensgrabHelper())
        camera->grabFrame();
}

void ScenemixHelper::onPreviewSizeChanged(int width, int height)
{
    m_castkit.sigPreviewSizeChanged.emit(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
}

void ScenemixHelper::onComposedFrame(unsigned char* bits, unsigned int bytesPerLine, KxVelvane::KXSize size,
                                     unsigned long timestampMs)
{
    // The scene's output thread; the encoder converts and encodes in the call.
    m_composedFrames.fetch_add(1, std::memory_order_relaxed);
    // Runs on the engine's thread, so a slow encode holds up the scene's output. The frame was
    // counted before this check and counts even when there is no encoder.
    if (EncoderHelper* encoder = m_castkit.encoderHelper())
        encoder->encodeFrame(bits, bytesPerLine, size, timestampMs);
}

void ScenemixHelper::onCheckFilterWord(const std::string& taskId, const std::wstring& text)
{
    m_castkit.sigCheckFilterWord.emit(taskId, text);
}

void ScenemixHelper::onGetCameraDevices(std::vector<std::wstring>& names)
{
    // The answer is written into the caller's vector during the signal; without a camera helper
    // the vector stays as it was passed in.
    if (LensgrabHelper* camera = m_castkit.lensgrabHelper())
        camera->getVideoDevices(names);
}

void ScenemixHelper::onGetCameraSizes(std::wstring device, std::vector<tagSIZE>& sizes)
{
    if (LensgrabHelper* camera = m_castkit.lensgrabHelper())
        camera->getOutputSize(device, sizes);
}

void ScenemixHelper::on_sigLiveStart()
{
    // Drops what was counted since the last stop: with 300 frames before the live and 1500 during
    // it, the stop logs 1500.
    m_composedFrames = 0;
}

void ScenemixHelper::on_sigLiveStop()
{
    // Reading and zeroing are one atomic step, so a frame arriving from the output thread
    // meanwhile is either in this figure or in the next count, never lost between the two.
    logInfo("ScenemixHelper::on_sigLiveStop composed frames = %u", m_composedFrames.exchange(0));
    // Desktop capture and camera have stopped: their helpers run before
    // this one.
    stopPreview();
}

void ScenemixHelper::onSettingsChanged()
{
    // The signal can arrive with no engine loaded. Nothing needs to be remembered then, since
    // startPreview reads the size from the settings again.
    if (!m_engine)
        return;
    const UIConfigure::VideoSize size = m_castkit.settings()->getVideoSize();
    m_engine->setOutputSize(size.width, size.height);
}
