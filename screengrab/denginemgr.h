#pragma once
// The controller of the desktop-live mode: the engine hands it every
// operation of its interface. It owns the capture, the live state, the
// anchor's remembered title and game, and the desktop-live windows through
// their placer (desktoplive/desktoplivewindowplacer.h). It turns the
// windows' requests into the engine's request signals and the facade's
// results into tips and button states, and starts and stops the capture.
// GUI thread only.

#include "iscreengrab.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <map>
#include <memory>
#include <string>

class DEngineMgrPrivate;
class DesktopCapture;
class DesktopLiveMinBarWindow;
class DesktopLiveRegionBoxWidget;
class DesktopLiveWindowPlacer;
class DesktopVelvaneBarWindow;
class RecordingStatusWindow;
class StartLiveSettingsWindow;
class StatusTipWindow;
class TipMessageWindow;
class X11Windows;

class DEngineMgr : public QObject, public sigslot::has_slots {
    Q_OBJECT

public:
    enum CaptureMode { RegionMode = 0, WindowMode = 1 };

    struct GameEntry {
        int gameId = 0;
        QString name;
    };

    explicit DEngineMgr(KxVelvane::IScreengrab& engine);
    ~DEngineMgr() override;

    // The engine's operations.
    void startCapture(const KxVelvane::DesktopStartInfo& info);
    // Stops the capture and closes every desktop-live window; with
    // bNotifyServer the facade is asked to stop the broadcast first.
    void stopDesktopLive(bool bNotifyServer);
    bool isLiving() const;
    void onStartLiveResult(int code, const std::string& message);
    void setVideoFps(int fps);
    void onLocalRecordResult(int code);
    void setUploadBitrate(unsigned int kbps);
    void setNetworkTooSlow(int blocked);
    void setSettingWindowShown(bool shown);
    void setPreviewWindowShown(bool shown);
    void setGiftWindowShown(bool shown);
    void setChatWindowShown(bool shown);
    void setViewerCount(int count);
    void setCameraOpened(bool opened);
    void onSetLiveInfoResult(int code);

    // For the start-live settings window.
    // The games of the last startCapture, keyed by position.
    const std::map<int, GameEntry>& games() const;
    QString readSavedTitle() const;
    int readSavedGameId() const;
    void saveTitle(const QString& title);
    void saveGameId(int gameId);
    // The settings were accepted: a region is picked next, or `window` is
    // captured where it lies on the desktop and followed.
    void prepareStartDesktopLive(int mode, WId window);

    // For the region box: it moved, and its rectangle is handed on once it
    // has rested.
    void restartPostTimer();
    // The followed window was closed (a game that quits or crashes): the
    // live ends as a stop by the anchor would, and the anchor is told so in
    // a tip window, with the recording's folder when one was on.
    void endLiveOfClosedWindow();

    // The GUI thread's own X connection; null without an X display.
    X11Windows* x11Windows();
    int userId() const;
    int mode() const;
    DesktopCapture* capture() const;
    // What makes and places the windows, for the windows themselves.
    DesktopLiveWindowPlacer& windows() const;

    // The windows while they exist (null otherwise), from the placer.
    StartLiveSettingsWindow* settingsWindow() const;
    DesktopLiveRegionBoxWidget* regionBox() const;
    DesktopVelvaneBarWindow* toolbar() const;
    DesktopLiveMinBarWindow* minBar() const;
    RecordingStatusWindow* recordingStatus() const;
    StatusTipWindow* statusTip() const;
    TipMessageWindow* confirmDialog() const;

public slots:
    // The windows' requests.
    void onRequestSetLiveInfo(const QString& title, unsigned int gameId);
    void onSetLiveInfoCancel();
    void onToolBarRecordBtnClicked(bool on);
    void onToolBarOptionsBtnClicked(bool on);
    void onToolBarPlayBtnClicked(bool on);
    void onToolBarPreviewBtnClicked(bool on);
    void onToolBarGiftBtnClicked(bool on);
    void onToolBarChatBtnClicked(bool on);
    void onCamBtnClicked(bool on);
    void onDelayToPostWidgetSize();
    void on_sigSelectRegionFinish(bool isFinished);
    void onConfirmStop_OkBtn();
    void onConfirmStop_CancelBtn();
    void onConfirmStopRecord_OkBtn();
    void onConfirmStopRecord_CancelBtn();

private slots:
    void onFollowWindowGone(WId window);

private:
    void startPreparedCapture(const QRect& rect, WId window);
    QString userInfoKey(const char* suffix) const;
    // The recordings' folder as the settings have it now.
    static QString recordFolder();

    std::unique_ptr<DEngineMgrPrivate> m_d;
};
