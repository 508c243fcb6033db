/*
 * Connects the desktop capture engine with the rest of the application. Engine signals arrive in
 * private handlers, which call another helper or emit a signal of the Castkit object; calls the
 * other way are passed to the engine if there is one. Desktop frames go straight to the scene
 * helper on the engine's send thread, so the frame counter is atomic while the capturing flag is
 * not. The data center's live signals report the result to the engine and end the capture.
 */
#include "screengrabhelper.h"

#include "applivedatacenter.h"
#include "castkit.h"
#include "logger.h"
#include "pushlinkhelper.h"
#include "scenemixhelper.h"
#include "soundgrabhelper.h"
#include "uiconfigure.h"

ScreengrabHelper::ScreengrabHelper(Castkit& castkit)
    : EngineHelper(castkit, "screengrab", "createScreengrab", EngineLoad::Plain)
{
}

ScreengrabHelper::~ScreengrabHelper()
{
    // No frame may reach a helper that is going away.
    releaseEngine();
}

void ScreengrabHelper::loadEngine(const std::wstring& folder)
{
    // Handlers are connected only on the pass where loadOnce returns true. Connecting a second
    // time would handle each signal twice.
    if (!loadOnce(folder))
        return;
    // The engine can still be null here. The data center is connected either way, so its handlers
    // test m_engine themselves.
    if (m_engine) {
        m_engine->sigVideoFrame.connect(this, &ScreengrabHelper::onVideoFrame);
        m_engine->sigRequestStartLive.connect(this, &ScreengrabHelper::onRequestStartLive);
        m_engine->sigRequestStopLive.connect(this, &ScreengrabHelper::onRequestStopLive);
        m_engine->sigStartLocalRecord.connect(this, &ScreengrabHelper::onStartLocalRecord);
        m_engine->sigStopLocalRecord.connect(this, &ScreengrabHelper::onStopLocalRecord);
        m_engine->sigRegionRectChanged.connect(this, &ScreengrabHelper::onRegionRectChanged);
        m_engine->sigSettingWindowToggled.connect(this, &ScreengrabHelper::onSettingWindowToggled);
        m_engine->sigPreviewWindowToggled.connect(this, &ScreengrabHelper::onPreviewWindowToggled);
        m_engine->sigGiftWindowToggled.connect(this, &ScreengrabHelper::onGiftWindowToggled);
        m_engine->sigChatWindowToggled.connect(this, &ScreengrabHelper::onChatWindowToggled);
        m_engine->sigCheckFilterWord.connect(this, &ScreengrabHelper::onCheckFilterWord);
        m_engine->sigCameraToggled.connect(this, &ScreengrabHelper::onCameraToggled);
        m_engine->sigRequestSetLiveInfo.connect(this, &ScreengrabHelper::onRequestSetLiveInfo);
        m_engine->sigSetLiveInfoCancel.connect(this, &ScreengrabHelper::onSetLiveInfoCancel);
        m_engine->sigDesktopCaptureStarted.connect(this, &ScreengrabHelper::onDesktopCaptureStarted);
    }
    AppLiveDataCenter* center = m_castkit.dataCenter();
    center->sigLiveStart.connect(this, &ScreengrabHelper::on_sigLiveStart);
    center->sigLiveStop.connect(this, &ScreengrabHelper::on_sigLiveStop);
    center->sigLiveStopByError.connect(this, &ScreengrabHelper::on_sigLiveStopByError);
    center->sigSettingsChanged.connect(this, &ScreengrabHelper::onSettingsChanged);
}

void ScreengrabHelper::startCapture(const KxVelvane::DesktopStartInfo& info)
{
    // Without an engine the call is dropped silently, as in the forwards below; the caller gets no
    // sign of it.
    if (m_engine)
        m_engine->startCapture(info);
}

void ScreengrabHelper::setViewerCount(int count)
{
    if (m_engine)
        m_engine->setViewerCount(count);
}

void ScreengrabHelper::onSetLiveInfoResult(int code)
{
    if (m_engine)
        m_engine->onSetLiveInfoResult(code);
}

void ScreengrabHelper::setSettingWindowShown(bool shown)
{
    if (m_engine)
        m_engine->setSettingWindowShown(shown);
}

void ScreengrabHelper::setPreviewWindowShown(bool shown)
{
    if (m_engine)
        m_engine->setPreviewWindowShown(shown);
}

void ScreengrabHelper::setGiftWindowShown(bool shown)
{
    if (m_engine)
        m_engine->setGiftWindowShown(shown);
}

void ScreengrabHelper::setChatWindowShown(bool shown)
{
    if (m_engine)
        m_engine->setChatWindowShown(shown);
}

void ScreengrabHelper::setCameraOpened(bool opened)
{
    if (m_engine)
        m_engine->setCameraOpened(opened);
}

void ScreengrabHelper::onLocalRecordResult(int status)
{
    if (m_engine)
        m_engine->onLocalRecordResult(status);
}

void ScreengrabHelper::setUploadBitrate(int kbps)
{
    // The engine takes an unsigned rate, so kbps must not be negative: -1 would arrive as
    // 4294967295.
    if (m_engine)
        m_engine->setUploadBitrate(static_cast<unsigned int>(kbps));
}

void ScreengrabHelper::setNetworkTooSlow(int blocked)
{
    if (m_engine)
        m_engine->setNetworkTooSlow(blocked);
}

void ScreengrabHelper::onVideoFrame(const KxVelvane::videoFrameInfo& frame)
{
    // The send thread; the scene composes the frame inside this call.
    m_framesPassed.fetch_add(1, std::memory_order_relaxed);
    // The frame is already counted at this point, so one dropped for want of a scene is in the
    // total too. Relaxed order is enough because the count guards no other data.
    ScenemixHelper* scene = m_castkit.scenemixHelper();
    if (!scene)
        return;
    const auto* data = reinterpret_cast<const char*>(frame.data);
    const auto stampMs = static_cast<unsigned long>(frame.timestampMs);
    // A frame the capture lets keep is composed in place.
    if (frame.lease)
        scene->pushKeepableDesktopFrame(data, frame.size, frame.width, frame.height, stampMs, *frame.lease);
    else
        scene->pushDesktopFrame(data, frame.size, frame.width, frame.height, stampMs);
}

void ScreengrabHelper::onRequestStartLive()
{
    // Only announces the wish; unlike the stop below, nothing is started from here.
    m_castkit.sigRequestStartLive.emit();
}

void ScreengrabHelper::onRequestStopLive()
{
    // The request is announced before the live is stopped, so the signal goes out ahead of
    // whatever stopLive sets off.
    m_castkit.sigRequestStopLive.emit();
    m_castkit.stopLive();
}

void ScreengrabHelper::onStartLocalRecord()
{
    if (PushlinkHelper* publisher = m_castkit.pushlinkHelper())
        publisher->startRecord();
}

void ScreengrabHelper::onStopLocalRecord()
{
    if (PushlinkHelper* publisher = m_castkit.pushlinkHelper())
        publisher->stopRecord();
}

void ScreengrabHelper::onRegionRectChanged(QRect rect)
{
    m_castkit.sigRegionRectChanged.emit(rect);
}

void ScreengrabHelper::onSettingWindowToggled(bool shown, QRect box)
{
    m_castkit.sigSettingWindowToggled.emit(shown, box);
}

void ScreengrabHelper::onPreviewWindowToggled(bool shown, QRect box)
{
    m_castkit.sigPreviewWindowToggled.emit(shown, box);
}

void ScreengrabHelper::onGiftWindowToggled(bool shown, QRect box)
{
    m_castkit.sigGiftWindowToggled.emit(shown, box);
}

void ScreengrabHelper::onChatWindowToggled(bool shown, QRect box)
{
    m_castkit.sigChatWindowToggled.emit(shown, box);
}

void ScreengrabHelper::onCheckFilterWord(const std::string& taskId, const std::wstring& text)
{
    // The task id travels with the text unchanged, and no answer is given here.
    m_castkit.sigCheckFilterWord.emit(taskId, text);
}

void ScreengrabHelper::onCameraToggled(bool on)
{
    // The switch works on the scene's camera layers alone; the engine is told the camera's state
    // separately, through setCameraOpened.
    ScenemixHelper* scene = m_castkit.scenemixHelper();
    if (!scene)
        return;
    if (on)
        scene->addCameraLayer();
    else
        scene->removeCameraLayers();
}

void ScreengrabHelper::onRequestSetLiveInfo(const QString& title, unsigned int gameId)
{
    m_castkit.sigRequestSetLiveInfo.emit(title, gameId);
}

void ScreengrabHelper::onSetLiveInfoCancel()
{
    // Closes the sound streams that were opened ahead of the live. releasePrepared does nothing
    // while a live runs, so a cancel that comes then leaves its sound alone.
    if (SoundgrabHelper* sound = m_castkit.soundgrabHelper())
        sound->releasePrepared();
    m_castkit.sigSetLiveInfoCancel.emit();
}

void ScreengrabHelper::onDesktopCaptureStarted()
{
    logInfo("ScreengrabHelper::onDesktopCaptureStarted");
    // Set before the scene starts and before the signal goes out, so a receiver that asks
    // isCapturing gets true.
    m_capturing = true;
    if (ScenemixHelper* scene = m_castkit.scenemixHelper())
        scene->startPreview();
    m_castkit.sigStartDeskCapture.emit();
}

void ScreengrabHelper::on_sigLiveStart()
{
    // Frames counted before the live are dropped from the total, which on_sigLiveStop logs.
    m_framesPassed = 0;
    tellLiveResult();
}

void ScreengrabHelper::on_sigLiveStop()
{
    // exchange reads and clears in one step, so a frame counted meanwhile on the send thread falls
    // either into this total or into the next. After 1500 frames the log shows 1500 and the
    // counter is 0.
    logInfo("ScreengrabHelper::on_sigLiveStop desktop frames = %u", m_framesPassed.exchange(0));
    m_capturing = false;
    if (m_engine)
        m_engine->stopCapture();
}

void ScreengrabHelper::on_sigLiveStopByError()
{
    // Passes on the result only: the capturing flag and the engine's capture stay as they are,
    // unlike in on_sigLiveStop.
    tellLiveResult();
}

void ScreengrabHelper::onSettingsChanged()
{
    // Of the changed settings only the frame rate concerns this engine. UIConfigure keeps it
    // within 1 to 60.
    if (m_engine)
        m_engine->setVideoFps(m_castkit.settings()->getVideoFps());
}

void ScreengrabHelper::tellLiveResult()
{
    if (!m_engine)
        return;
    // Code and text are read at the moment of the call, for a started live and a failed one alike.
    // The data center must therefore hold both before it emits either signal.
    const AppLiveDataCenter* center = m_castkit.dataCenter();
    m_engine->onStartLiveResult(center->getResultCode(), center->getErrorText());
}
