#pragma once
// The desktop engine manager's record, shared by its engine side and its
// window side.

#include "denginemgr.h"

#include <QPointer>
#include <QTimer>

class X11Connection;

class DEngineMgrPrivate {
public:
    explicit DEngineMgrPrivate(KxVelvane::IScreengrab& owner) : engine(owner) {}
    ~DEngineMgrPrivate();

    KxVelvane::IScreengrab& engine;
    std::map<int, DEngineMgr::GameEntry> games;
    QPointer<DesktopVelvaneBarWindow> toolbar;
    QPointer<DesktopLiveMinBarWindow> minBar;
    QPointer<DesktopLiveRegionBoxWidget> regionBox;
    QPointer<RecordingStatusWindow> recordingStatus;
    QPointer<StartLiveSettingsWindow> settingsWindow;
    QPointer<TipMessageWindow> confirmDialog;
    QPointer<StatusTipWindow> statusTip;
    DesktopCapture* capture = nullptr;
    QTimer postTimer;
    QTimer topmostTimer;
    bool living = false;
    bool fullScreen = false;
    QRect savedRect; // what was captured before full screen
    bool layingOut = false;
    int mode = DEngineMgr::RegionMode;
    int userId = 0;

    // Opened on first use, on the GUI thread.
    std::unique_ptr<X11Connection> x11;
    std::unique_ptr<X11Windows> windows;
    bool x11Tried = false;
};
