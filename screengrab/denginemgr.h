#pragma once
// The controller of the desktop-live mode: the engine hands it every
// operation of its interface. It owns the capture and the desktop-live
// windows (start-live settings window, region box with its picker, toolbar
// and mini bar, recording indicator, status tip, stop confirmations),
// places them around the region box, turns toolbar clicks into the
// engine's request signals and the facade's results into tips and button
// states, remembers the anchor's last title and game, and starts and
// stops the capture. GUI thread only.
//
// The engine side lives in denginemgr.cpp, the window side in
// desktoplive/denginemgrwindows.cpp.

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
    // Whether placing the windows may move the box's band to another side.
    enum BandChoice { KeepBandSide = 1, ChooseBandSide = 2 };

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

    // For the region box.
    // Places the box's band, the toolbar or mini bar, the recording
    // indicator and the status tip around what is captured, on its screen,
    // none over another (overlaylayout.h).
    void layoutWindows(BandChoice choice);
    // The box moved by hand: the others follow, the band stays on its side.
    void repositionWindows();
    // The box moved: its rectangle is handed on once it has rested.
    void restartPostTimer();

    KxVelvane::IScreengrab& engine() const;
    // The GUI thread's own X connection; null without an X display.
    X11Windows* x11Windows();
    int userId() const;
    int mode() const;
    DesktopCapture* capture() const;

    // The windows while they exist (null otherwise).
    StartLiveSettingsWindow* settingsWindow() const;
    DesktopLiveRegionBoxWidget* regionBox() const;
    DesktopVelvaneBarWindow* toolbar() const;
    DesktopLiveMinBarWindow* minBar() const;
    RecordingStatusWindow* recordingStatus() const;
    StatusTipWindow* statusTip() const;
    TipMessageWindow* confirmDialog() const;

public slots:
    void onToolBarRecordBtnClicked(bool on);
    void onToolBarOptionsBtnClicked(bool on);
    void onToolBarPlayBtnClicked(bool on);
    void onToolBarPreviewBtnClicked(bool on);
    void onToolBarGiftBtnClicked(bool on);
    void onToolBarChatBtnClicked(bool on);
    void onCamBtnClicked(bool on);
    void onToolBarMaxBtnClicked();
    void onToolBarMinBtnClicked();
    void onSwitchRegionBoxTo(bool fullScreen);
    void onDelayToPostWidgetSize();
    void onSetAllWindowToTop();
    void on_sigSelectRegionFinish(bool isFinished);
    void on_sigRecordStatusText(const QString& text, int showTime);
    void onConfirmStop_OkBtn();
    void onConfirmStop_CancelBtn();
    void onConfirmStopRecord_OkBtn();
    void onConfirmStopRecord_CancelBtn();

private slots:
    void onFollowWindowGone(WId window);

private:
    // Window side (desktoplive/denginemgrwindows.cpp).
    void showStartLiveSettingWindow();
    void prepareOverlayWindows();
    void showToolbar();
    void showRecordingStatus();
    void tip(const QString& text, bool warning, int showMs);
    void askToConfirm(const QString& text, const char* okSlot, const char* cancelSlot);
    void forgetConfirmDialog();
    void closeAllWindows();
    QRect boxRect() const;

    // Engine side.
    void startPreparedCapture(const QRect& rect, WId window);
    QString userInfoKey(const char* suffix) const;

    std::unique_ptr<DEngineMgrPrivate> m_d;
};
