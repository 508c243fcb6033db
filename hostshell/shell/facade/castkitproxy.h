#pragma once
// The one bridge to the broadcast facade (libcastkit.so): it loads the
// facade from the install folder by its full path at start, holds the
// facade until shutdown, forwards the application's requests to it and
// turns the facade's signals into Qt signals and session-store updates.
//
// Without the library (missing, not loadable, or without createCastkit)
// the application runs all the same: every forwarding call does nothing.
//
// Facade signal -> reaction:
//   1 sigRequestSetLiveInfo      sigRequestSetLiveInfo(title, gameId)
//   2 sigRequestStartLive        sigRequestStartLive()
//   3 sigRequestStopLive         preview and chat stored as hidden, sigRequestStopLive()
//   4 sigRequestNewPublishCode   ServerCommu::reqStreamInfo(uid); the reply
//                                gives the facade a new push address
//   5 sigRegionRectChanged       DataCenter::setRegionBoxRect
//   6-9 sig...WindowToggled      window 0 settings, 1 preview, 3 gift, 2 chat
//                                stored shown or hidden, then the region box
//   10 sigCamOpenStatus          sigOnCamOpenStatus(opened)
//   11 sigCheckFilterWord        ServerCommu::reqVerifyKeyWord(uid, text, taskId);
//                                each reply with a task id goes back
//   12 sigPreviewSizeChanged     nothing
//   13 sigSetLiveInfoCancel      sigSetLiveInfoCancel()
//   14 sigUploadSpeedTestStatus  sigOnUploadSpeedTestStatus(status, speed)
//   15 sigStartDeskCapture       sigStartDeskCapture()
//   16 sigSettingsNotSaved       sigSettingsNotSaved(), posted: the tip it
//                                brings up does not open inside the call
//                                that tried to save
// The shown state of windows 0 to 3 is reported back to the facade's tool
// bar whenever the store changes it. Everything runs on the GUI thread.

#include "castkittypes.h"
#include "isoundgrab.h"
#include "sigslot.h"
#include "windowtype.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <string>

class CastkitProxyPrivate;
struct CoreObjects;
class QGraphicsWidget;

class CastkitProxy : public QObject, public sigslot::has_slots {
    Q_OBJECT
public:
    // `libraryFolder`: where libcastkit.so lies; empty: the install folder.
    // `core` is read from init on (the store, the request sender and the
    // dispatcher).
    CastkitProxy(const CoreObjects& core, const QString& libraryFolder);
    ~CastkitProxy() override;

    // Loads and wires the facade (from Sdk::start); nothing after a first init.
    void init();
    // Releases the facade, which stops a running live and unloads its
    // engines; later calls do nothing.
    void release();
    bool hasFacade() const;

    void stopLive();
    void requestStartLiveResp(int respCode, const std::string& errMsg, const std::string& url,
                              const std::string& code);
    void setOnlineNum(int count);
    void setLiveInfoResult(int code);
    void getAudioDevices(KxVelvane::AudioDeviceList& list, int flow, bool activeOnly, bool addDisable);
    void setMicVolume(float percent);
    void setDesktopVolume(float percent);
    void setConfig(const KxVelvane::LiveSettings& settings);
    void getConfig(KxVelvane::LiveSettings& settings);
    void showPreview(QGraphicsWidget* parent);
    // Takes the preview out of the control it was shown in (before that
    // control goes).
    void hidePreview();
    void addCameraLayer();
    void addTextLayer();
    void addPictureLayer();
    void startUploadSpeedTest(const std::wstring& url);
    void stopUploadSpeedTest();

    // Opens the facade's start-live settings with the anchor, the capture
    // frame rate and the game list.
    void startDesktopLive();

signals:
    void sigRequestSetLiveInfo(QString title, quint32 gameId);
    void sigRequestStartLive();
    void sigRequestStopLive();
    void sigSetLiveInfoCancel();
    void sigStartDeskCapture();
    void sigOnCamOpenStatus(bool bOpenStatus);
    void sigOnUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, quint32 nSpeed);
    // A change of the broadcast settings did not reach the disk (the
    // facade says so once until a save succeeds again).
    void sigSettingsNotSaved();

public slots:
    void on_sigWindowShowStatusd(Data::WindowType nType);
    void on_sigQueryStreamInfoResp(bool bSucc, QString url, QString code);
    void on_sigVerifyKeyWordResp(bool bSucc, QString taskId);
    void on_sigOnlineNumNotice(quint32 onlineNum);

private:
    void connectFacadeSignals();
    // Facade signal handlers (signal-library slots, on the GUI thread).
    void on_sigRequestSetLiveInfo(const QString& title, unsigned int gameId);
    void on_sigRequestStartLive();
    void on_sigRequestStopLive();
    void on_sigRequestNewPublishCode();
    void on_sigRegionRectChanged(QRect rect);
    void on_sigSettingWindowToggled(bool shown, QRect box);
    void on_sigPreviewWindowToggled(bool shown, QRect box);
    void on_sigGiftWindowToggled(bool shown, QRect box);
    void on_sigChatWindowToggled(bool shown, QRect box);
    void on_sigCamOpenStatus(bool opened);
    void on_sigCheckFilterWord(const std::string& taskId, const std::wstring& text);
    void on_sigPreviewSizeChanged(unsigned int width, unsigned int height);
    void on_sigSetLiveInfoCancel();
    void on_sigUploadSpeedTestStatus(KxVelvane::UPLOAD_SPEED_TEST_STATUS status, unsigned int bytesPerSecond);
    void on_sigStartDeskCapture();
    void on_sigSettingsNotSaved();
    void storeWindowToggle(Data::WindowType type, bool shown, QRect box);

    std::unique_ptr<CastkitProxyPrivate> m_d;
};
