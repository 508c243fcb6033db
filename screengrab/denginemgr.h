#pragma once
// The controller of the desktop-live mode: the engine hands it every
// operation of its interface. It owns the capture, prepares its rectangle
// or followed window, starts and stops it, and turns the facade's results
// into the live state.
//
// The desktop-live windows (start-live settings window, region picker and
// box, toolbar, status windows) are not part of this build yet: operations
// that only reach those windows log what they would show, or do nothing.

#include "iscreengrab.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <map>
#include <string>

class DesktopCapture;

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
    // Stops the capture and ends the desktop-live mode; with bNotifyServer
    // the facade is asked to stop the broadcast first.
    void stopDesktopLive(bool bNotifyServer);
    bool isLiving() const { return m_living; }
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

    // What the start-live settings window chose: in window mode, captures
    // the area of `window` on the screen and follows it.
    void prepareStartDesktopLive(int mode, WId window);

    // The games of the last startCapture, keyed by position.
    const std::map<int, GameEntry>& games() const { return m_games; }
    int userId() const { return m_userId; }
    DesktopCapture* capture() const { return m_capture; }

private slots:
    void onFollowWindowGone(WId window);

private:
    // Starts the capture of the prepared target and tells the facade.
    void startPreparedCapture();
    // What the status tip would show.
    void tip(const QString& text, bool warning, int showMs);

    KxVelvane::IScreengrab& m_engine;
    std::map<int, GameEntry> m_games;
    DesktopCapture* m_capture = nullptr;
    bool m_living = false;
    int m_mode = RegionMode;
    int m_userId = 0;
};
