#pragma once
// The application's side of a broadcast, and its windows. It walks the live
// state of the session store as the anchor prepares, starts, cancels and
// stops a live, carrying each step to the platform and to the broadcast
// facade:
//
//   0 idle --prepareLive--> 1 settings open --capture started--> 2 preview
//   --toolbar start--> 3 stale live stopped on the platform --ok--> 4 start
//   sent --ok--> 5 live (push address to the facade)
//
// The title is checked against the keyword filter before the room is
// changed; only the reply to the latest check counts, and a check the
// platform fails is reported to the facade as "setting the live
// information failed". A reply to the stale stop counts only in state 3,
// a start reply only in state 4: after a cancel, a start the platform made
// anyway is stopped there again. Leaving a live the platform may hold
// (states 4 and 5) tells the platform.
//
// Only state 5 vetoes quit and logout; the living tip says why. A quit
// asked from outside (a signal) is not vetoed: the live ends first as the
// tool bar's stop ends it, and the program quits once the platform has
// answered that stop, or after kQuitStopReplyWaitMs. GUI thread only.

#include "windowtype.h"

#include <QObject>
#include <QString>

#include <memory>

struct CoreObjects;
class LiveLogicPrivate;
class LiveLogicWindows;

class LiveLogic : public QObject {
    Q_OBJECT
public:
    // `core` is read from init on (the login logic, the store, the request
    // sender, the dispatcher and the facade bridge).
    explicit LiveLogic(const CoreObjects& core);
    ~LiveLogic() override;

    // The main and companion windows (may be null: none are shown).
    void setWindows(std::unique_ptr<LiveLogicWindows> windows);

    // Wires the login logic, the store, the dispatcher and the facade bridge.
    void init();

    // The main window's start: the facade opens its start-live settings.
    void prepareLive();
    // The main window's cancel and stop.
    void stopLive();
    // At shutdown: the main window (for real) and the chat window.
    void closeWindows();

    void showVideoSettingWindow(bool show);
    void showPreviewWindow(bool show);
    void showChatMessageWindow(bool show);
    void showRoomManagerWindow(bool show);
    void showNetTestWindow(bool show);

public slots:
    void on_sigOpenMainWindow();
    void on_sigLogout(bool& bEnable);
    void on_sigQuit(bool& bEnable);
    void on_sigShowAboutWindow();
    void on_sigLiveStateChanged();
    void on_sigLoginCacheChanged();
    void on_sigWindowShowStatusd(Data::WindowType nType);
    void on_sigMicrophoneVolumeInfoChanged();
    void on_sigVoiceVolumeInfoChanged();
    void on_sigRequestSetLiveInfo(QString title, quint32 gameId);
    void on_sigVerifyKeyWordResp(bool bSucc, QString taskId);
    void on_sigVerifyKeyWordFailed(QString taskId);
    void on_sigSetLiveInfoResp(bool bSucc);
    void on_sigRequestStartLive();
    void on_sigRequestStopLive();
    void on_sigStopLiveBeforeStartLive(bool bSucc);
    void on_sigStartLive(bool bSucc, QString errorCode, QString pushUrl, QString pushCode);
    void on_sigStopLive(bool bSucc);
    void on_sigSetLiveInfoCancel();
    void on_sigStartDeskCapture();
    // The broadcast settings did not reach the disk: the user is told.
    void on_sigSettingsNotSaved();
    // A quit asked from outside: sigLiveEndedToQuit once the live has ended
    // (at once when none runs or the platform need not be told).
    void on_sigEndLiveToQuit();

signals:
    void sigLiveEndedToQuit();

private:
    // Ends the live here and in the facade; true when the platform was told.
    bool endLive();
    void finishQuitWait(bool answered);
    void vetoWhileLiving(bool& bEnable);
    void showCompanionWindow(Data::WindowType type, bool show);
    void setLiveState(int state);
    void clearLiveInfo();

    std::unique_ptr<LiveLogicPrivate> m_d;
};
