#pragma once
// Drives the desktop capture engine: passes each captured frame to the scene
// engine on the engine's send thread, relays the desktop-live requests to the
// application as the facade's signals, and tells the engine the live's
// result, the frame rate and the publisher's notices.

#include "enginehelper.h"
#include "iscreengrab.h"

#include <QRect>
#include <QString>

#include <atomic>
#include <string>

class ScreengrabHelper : public EngineHelper<KxVelvane::IScreengrab> {
public:
    explicit ScreengrabHelper(Castkit& castkit);
    ~ScreengrabHelper() override;

    // Loads libscreengrab.so from `folder` and connects; runs once.
    void loadEngine(const std::wstring& folder);
    // From the engine's capture start until the live stops.
    bool isCapturing() const { return m_capturing; }

    // Forwards of the facade.
    void startCapture(const KxVelvane::DesktopStartInfo& info);
    void setViewerCount(int count);
    void onSetLiveInfoResult(int code);
    void setSettingWindowShown(bool shown);
    void setPreviewWindowShown(bool shown);
    void setGiftWindowShown(bool shown);
    void setChatWindowShown(bool shown);
    // Of the other helpers (GUI thread).
    void setCameraOpened(bool opened);
    void onLocalRecordResult(int status);
    void setUploadBitrate(int kbps);
    void setNetworkTooSlow(int blocked);

private:
    void onVideoFrame(const KxVelvane::videoFrameInfo& frame);
    void onRequestStartLive();
    void onRequestStopLive();
    void onStartLocalRecord();
    void onStopLocalRecord();
    void onRegionRectChanged(QRect rect);
    void onSettingWindowToggled(bool shown, QRect box);
    void onPreviewWindowToggled(bool shown, QRect box);
    void onGiftWindowToggled(bool shown, QRect box);
    void onChatWindowToggled(bool shown, QRect box);
    void onCheckFilterWord(const std::string& taskId, const std::wstring& text);
    void onCameraToggled(bool on);
    void onRequestSetLiveInfo(const QString& title, unsigned int gameId);
    void onSetLiveInfoCancel();
    void onDesktopCaptureStarted();
    void on_sigLiveStart();
    void on_sigLiveStop();
    void on_sigLiveStopByError();
    void onSettingsChanged();
    void tellLiveResult();

    bool m_capturing = false;  // GUI thread
    std::atomic<unsigned> m_framesPassed{0};  // to the scene, since the live started
};
