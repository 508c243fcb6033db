#pragma once
// The broadcast facade's interface: what the application asks of a live
// (desktop capture, start and stop, push address, settings, preview and
// scene layers, speed test) and what it hears back. Every operation is
// called, and every signal emitted, on the GUI thread.

#include "castkittypes.h"
#include "iscreengrab.h"
#include "isoundgrab.h"
#include "sigslot.h"

#include <QRect>
#include <QString>

#include <string>

class QGraphicsWidget;

namespace KxVelvane {

// One shared facade per process, made by createCastkit. It has no virtual
// destructor: it is given back through release() alone.
class ICastkit {
public:
    // The start-live settings were confirmed in the desktop engine.
    xsignals::signal<void(const QString& title, unsigned int gameId)> sigRequestSetLiveInfo;
    // The desktop play button asks to go live.
    xsignals::signal<void()> sigRequestStartLive;
    // The desktop engine asks to stop; the facade stops the live itself.
    xsignals::signal<void()> sigRequestStopLive;
    // The link was lost: the application fetches a new push address and
    // answers with setPublishInfo.
    xsignals::signal<void()> sigRequestNewPublishCode;
    xsignals::signal<void(QRect)> sigRegionRectChanged;
    xsignals::signal<void(bool shown, QRect box)> sigSettingWindowToggled;
    xsignals::signal<void(bool shown, QRect box)> sigPreviewWindowToggled;
    xsignals::signal<void(bool shown, QRect box)> sigGiftWindowToggled;
    xsignals::signal<void(bool shown, QRect box)> sigChatWindowToggled;
    // The camera opened (true), failed to open or was closed (false).
    xsignals::signal<void(bool)> sigCamOpenStatus;
    // A text to check against the keyword filter; answered with setFilterWordResult.
    xsignals::signal<void(const std::string& taskId, const std::wstring& text)> sigCheckFilterWord;
    xsignals::signal<void(unsigned int width, unsigned int height)> sigPreviewSizeChanged;
    xsignals::signal<void()> sigSetLiveInfoCancel;
    xsignals::signal<void(UPLOAD_SPEED_TEST_STATUS, unsigned int bytesPerSecond)> sigUploadSpeedTestStatus;
    // Desktop capture runs and the scene engine was initialised for it.
    xsignals::signal<void()> sigStartDeskCapture;
    // A change of the settings could not be written to the settings file
    // (refused at its bound, a full disk, a read-only folder): the user
    // should be told. Once until a save succeeds again, which then writes
    // every value in use; the values stay in use meanwhile.
    xsignals::signal<void()> sigSettingsNotSaved;

    // Slot 0: stops the live normally.
    virtual void stopLive() = 0;
    // Slot 1: stops a running live and deletes the facade with its engines;
    // a later createCastkit makes a fresh one.
    virtual void release() = 0;
    // Slot 2: opens the desktop engine's start-live settings.
    virtual void startDesktopCapture(const DesktopStartInfo& info) = 0;
    // Slot 3: the server's answer to a start request. respCode
    // StartLiveSucceeded starts the live with the push address and code; any
    // other code stops it by error.
    virtual void requestStartLiveResp(int respCode, const std::string& errMsg, const std::string& url,
                                      const std::string& code) = 0;
    virtual void requestKeyFrame(int delayMs) = 0;
    // Slot 5: a new push address after a link loss; the publisher reconnects.
    virtual void setPublishInfo(const std::string& url, const std::string& code) = 0;
    virtual void setViewerCount(int count) = 0;
    // Slot 7: code is a LiveInfoResult.
    virtual void setLiveInfoResult(int code) = 0;
    // Slot 8: appends to list (see ISoundgrab::getAudioDevices); the caller
    // frees it with freeAudioDeviceList.
    virtual void getAudioDevices(AudioDeviceList& list, int flow, bool activeOnly, bool addDisable) = 0;
    virtual void setMicVolume(float percent) = 0;
    virtual void setDesktopVolume(float percent) = 0;
    virtual void setConfig(const LiveSettings& settings) = 0;
    virtual void getConfig(LiveSettings& settings) = 0;
    // Slot 13: the scene preview inside the given host widget.
    virtual void showPreview(QGraphicsWidget* parent) = 0;
    virtual void hidePreview() = 0;
    virtual void addCameraLayer() = 0;
    virtual void removeCameraLayers() = 0;
    virtual void addTextLayer() = 0;
    virtual void addPictureLayer() = 0;
    virtual void setFilterWordResult(const std::string& taskId, bool valid) = 0;
    virtual void setSettingWindowShown(bool shown) = 0;
    virtual void setPreviewWindowShown(bool shown) = 0;
    virtual void setGiftWindowShown(bool shown) = 0;
    virtual void setChatWindowShown(bool shown) = 0;
    // Slot 24: a running test is stopped first; progress and result arrive
    // as sigUploadSpeedTestStatus.
    virtual void startUploadSpeedTest(const std::wstring& url) = 0;
    virtual void stopUploadSpeedTest() = 0;
    // Where frames of the current live, or of the last one once it stopped,
    // were dropped.
    virtual FrameDrops frameDrops() = 0;

protected:
    ~ICastkit() = default;
};

} // namespace KxVelvane

extern "C" {
// The export "createCastkit": the one shared facade, made on the first call.
using CreateCastkitFunc = KxVelvane::ICastkit* (*)();
}
