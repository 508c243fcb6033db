/*
 * Answers signals from the login logic, the session store, the server dispatcher and the facade by
 * moving the live state, sending the next platform request or calling the windows. A start is
 * spread over several handlers: one sends a request and returns, and the signal carrying the reply
 * resumes the work in the next. What has to survive in between lies in the store (live state,
 * title, game) or in the private class (check id, quit flag). Replies to a title check or a start
 * are compared with that id or state first, since the anchor may have moved on meanwhile. Nothing
 * reacts until init has made the connections.
 */
#include "livelogic.h"

#include "castkitproxy.h"
#include "coreobjects.h"
#include "livelogicwindows.h"
#include "loginlogic.h"
#include "shelltuning.h"

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "logger.h"

#include <QTimer>
#include <QUuid>

class LiveLogicPrivate {
public:
    explicit LiveLogicPrivate(const CoreObjects& core) : core(core) {}

    // Kept as a reference, so the CoreObjects must outlive this object. Its pointers are read at
    // each use, which lets them be filled in after construction as long as that happens before
    // init.
    const CoreObjects& core;
    std::unique_ptr<LiveLogicWindows> windows;
    // The id of the latest title check; replies to others are not ours.
    QString taskId;
    // The main window opens with the change to logged in.
    bool logined = false;
    // A quit asked from outside waits for the platform's answer to its stop.
    bool quitWaitsForStop = false;

    DataCenter* dataCenter() const { return core.dataCenter; }
    ServerCommu* serverCommu() const { return core.serverCommu; }
    CastkitProxy* castkitProxy() const { return core.castkitProxy; }
    // Read from the store for each request, so a request carries the account that is logged in at
    // that moment.
    quint32 uid() const { return dataCenter()->userInfo().uid; }
};

LiveLogic::LiveLogic(const CoreObjects& core) : m_d(std::make_unique<LiveLogicPrivate>(core)) {}

// Defaulted here because the header only forward-declares the private class and the windows
// interface; the unique_ptrs need the complete types to delete them.
LiveLogic::~LiveLogic() = default;

void LiveLogic::setWindows(std::unique_ptr<LiveLogicWindows> windows)
{
    m_d->windows = std::move(windows);
}

// To be called once: a second call would make every connection again, and each handler would then
// run twice per signal.
void LiveLogic::init()
{
    LoginLogic* loginLogic = m_d->core.loginLogic;
    connect(loginLogic, &LoginLogic::sigOpenMainWindow, this, &LiveLogic::on_sigOpenMainWindow);
    // This signal and the next carry a bool& that must be written before the emit returns. Both
    // objects live in the GUI thread, so the default connection calls the slot directly; a queued
    // one could not bring the veto back.
    connect(loginLogic, &LoginLogic::sigLogout, this, &LiveLogic::on_sigLogout);
    connect(loginLogic, &LoginLogic::sigQuit, this, &LiveLogic::on_sigQuit);
    connect(loginLogic, &LoginLogic::sigShowAboutWindow, this, &LiveLogic::on_sigShowAboutWindow);
    connect(loginLogic, &LoginLogic::sigEndLiveToQuit, this, &LiveLogic::on_sigEndLiveToQuit);
    // The one connection leading outwards: it answers sigEndLiveToQuit, connected just above, and
    // lets the login logic exit.
    connect(this, &LiveLogic::sigLiveEndedToQuit, loginLogic, &LoginLogic::on_sigLiveEndedToQuit);

    DataCenter* dataCenter = m_d->dataCenter();
    // Hiding windows at the end of a live hangs on this store signal and not on the separate stop
    // paths, so cancel, stop and quit share one cleanup.
    connect(dataCenter, &DataCenter::sigLiveStateChanged, this, &LiveLogic::on_sigLiveStateChanged);
    connect(dataCenter, &DataCenter::sigWindowShowStatus, this, &LiveLogic::on_sigWindowShowStatusd);
    connect(dataCenter, &DataCenter::sigMicrophoneVolumeInfoChanged, this,
            &LiveLogic::on_sigMicrophoneVolumeInfoChanged);
    connect(dataCenter, &DataCenter::sigVoiceVolumeInfoChanged, this, &LiveLogic::on_sigVoiceVolumeInfoChanged);
    connect(dataCenter, &DataCenter::sigLoginCacheChanged, this, &LiveLogic::on_sigLoginCacheChanged);

    ServerEvent* serverEvent = m_d->core.serverEvent;
    connect(serverEvent, &ServerEvent::sigVerifyKeyWordResp, this, &LiveLogic::on_sigVerifyKeyWordResp);
    connect(serverEvent, &ServerEvent::sigVerifyKeyWordFailed, this, &LiveLogic::on_sigVerifyKeyWordFailed);
    connect(serverEvent, &ServerEvent::sigSetLiveInfoResp, this, &LiveLogic::on_sigSetLiveInfoResp);
    connect(serverEvent, &ServerEvent::sigStopLiveBeforeStartLive, this, &LiveLogic::on_sigStopLiveBeforeStartLive);
    connect(serverEvent, &ServerEvent::sigStartLive, this, &LiveLogic::on_sigStartLive);
    connect(serverEvent, &ServerEvent::sigStopLive, this, &LiveLogic::on_sigStopLive);

    CastkitProxy* castkitProxy = m_d->castkitProxy();
    connect(castkitProxy, &CastkitProxy::sigRequestSetLiveInfo, this, &LiveLogic::on_sigRequestSetLiveInfo);
    connect(castkitProxy, &CastkitProxy::sigRequestStartLive, this, &LiveLogic::on_sigRequestStartLive);
    connect(castkitProxy, &CastkitProxy::sigRequestStopLive, this, &LiveLogic::on_sigRequestStopLive);
    connect(castkitProxy, &CastkitProxy::sigSetLiveInfoCancel, this, &LiveLogic::on_sigSetLiveInfoCancel);
    connect(castkitProxy, &CastkitProxy::sigStartDeskCapture, this, &LiveLogic::on_sigStartDeskCapture);
    connect(castkitProxy, &CastkitProxy::sigSettingsNotSaved, this, &LiveLogic::on_sigSettingsNotSaved);
}

void LiveLogic::setLiveState(int state)
{
    m_d->dataCenter()->setLiveState(state);
}

void LiveLogic::clearLiveInfo()
{
    m_d->dataCenter()->setLiveInfo(LiveInfo());
}

// --- Preparing and starting -----------------------------------------------------

void LiveLogic::prepareLive()
{
    logInfo("LiveLogic::prepareLive");
    if (m_d->windows)
        m_d->windows->createChatWindow();
    // The state moves before the facade is called, so a signal the facade raises from within that
    // call already finds the settings state.
    setLiveState(DataCenter::kLiveSetupOpen);
    m_d->castkitProxy()->startDesktopLive();
}

// Title and game are stored before the check is answered, because the reply brings only a flag and
// an id; on_sigVerifyKeyWordResp reads them back. A second request replaces both the stored info
// and the id. With check A pending and B sent, the reply to A no longer matches and is dropped,
// and the reply to B sends the newer title.
void LiveLogic::on_sigRequestSetLiveInfo(QString title, quint32 gameId)
{
    LiveInfo info;
    info.gameId = gameId;
    info.title = title;
    m_d->dataCenter()->setLiveInfo(info);
    m_d->taskId = QUuid::createUuid().toString();
    logInfo("LiveLogic::on_sigRequestSetLiveInfo gameId = %u, taskId = %s", gameId, m_d->taskId.toUtf8().constData());
    m_d->serverCommu()->reqVerifyKeyWord(m_d->uid(), title, m_d->taskId);
}

void LiveLogic::on_sigVerifyKeyWordResp(bool bSucc, QString taskId)
{
    // Other ids are the scene's own checks, answered through the facade bridge.
    if (taskId.isEmpty() || taskId != m_d->taskId)
        return;
    // An id is used up by its first answer, so a repeated reply has no effect. The empty test
    // above is needed for this: once the id is cleared, a reply with an empty id would otherwise
    // compare equal.
    m_d->taskId.clear();
    logInfo("LiveLogic::on_sigVerifyKeyWordResp bSucc = %d", bSucc ? 1 : 0);
    if (!bSucc) {
        clearLiveInfo();
        m_d->castkitProxy()->setLiveInfoResult(KxVelvane::LiveInfoIllegalWord);
        return;
    }
    const LiveInfo info = m_d->dataCenter()->liveInfo();
    m_d->serverCommu()->reqSetLiveInfo(static_cast<quint32>(m_d->dataCenter()->userInfo().roomId), info.title,
                                     info.gameId);
}

// A check without a verdict is cleaned up like a refused title, but the facade gets LiveInfoFailed
// instead of LiveInfoIllegalWord and can tell a bad title from a failed request.
void LiveLogic::on_sigVerifyKeyWordFailed(QString taskId)
{
    if (taskId.isEmpty() || taskId != m_d->taskId)
        return;
    m_d->taskId.clear();
    // The facade's settings window would otherwise wait for good.
    logWarning("LiveLogic::on_sigVerifyKeyWordFailed the title could not be checked");
    clearLiveInfo();
    m_d->castkitProxy()->setLiveInfoResult(KxVelvane::LiveInfoFailed);
}

void LiveLogic::on_sigSetLiveInfoResp(bool bSucc)
{
    logInfo("LiveLogic::on_sigSetLiveInfoResp bSucc = %d", bSucc ? 1 : 0);
    // The info was stored before the platform agreed to it, so a failure takes it out again; on
    // success it simply stays.
    if (!bSucc)
        clearLiveInfo();
    m_d->castkitProxy()->setLiveInfoResult(bSucc ? KxVelvane::LiveInfoAccepted : KxVelvane::LiveInfoFailed);
}

void LiveLogic::on_sigStartDeskCapture()
{
    logInfo("LiveLogic::on_sigStartDeskCapture");
    setLiveState(DataCenter::kLiveCaptureRunning);
}

void LiveLogic::on_sigSettingsNotSaved()
{
    if (m_d->windows)
        m_d->windows->showSettingsNotSavedTip();
}

void LiveLogic::on_sigRequestStartLive()
{
    logInfo("LiveLogic::on_sigRequestStartLive");
    // Set before the request goes out, because on_sigStopLiveBeforeStartLive drops a reply that
    // finds any other state.
    setLiveState(DataCenter::kLiveStartAsked);
    m_d->serverCommu()->reqStoptLiveBeforeStartLive(m_d->uid());
}

void LiveLogic::on_sigStopLiveBeforeStartLive(bool bSucc)
{
    const int state = m_d->dataCenter()->liveState();
    logInfo("LiveLogic::on_sigStopLiveBeforeStartLive bSucc = %d, liveState = %d", bSucc ? 1 : 0, state);
    // A reply that comes after a cancel starts nothing.
    if (state != DataCenter::kLiveStartAsked)
        return;
    if (bSucc) {
        // Marks the point from which the platform may hold a live. endLive relies on this value to
        // decide whether to send a stop, so it has to be set no later than the start request.
        setLiveState(DataCenter::kLiveStartSent);
        m_d->serverCommu()->reqStartLive(m_d->uid());
    } else {
        // This reply brings no error code of its own, so a fixed one is passed on. The push
        // address and code are empty because no start was sent.
        m_d->castkitProxy()->requestStartLiveResp(KxVelvane::StartLiveRefused, shell::tuning::kStaleStopFailedCode,
                                                  std::string(), std::string());
    }
}

void LiveLogic::on_sigStartLive(bool bSucc, QString errorCode, QString pushUrl, QString pushCode)
{
    const int state = m_d->dataCenter()->liveState();
    logInfo("LiveLogic::on_sigStartLive bSucc = %d, liveState = %d", bSucc ? 1 : 0, state);
    if (state != DataCenter::kLiveStartSent) {
        // The anchor cancelled while the platform was starting the live: it
        // is stopped there again. During a newer start the reply is not ours.
        if (bSucc && state < DataCenter::kLiveStartAsked)
            m_d->serverCommu()->reqStopLive(m_d->uid());
        return;
    }
    if (bSucc)
        setLiveState(DataCenter::kLiving);
    m_d->castkitProxy()->requestStartLiveResp(bSucc ? KxVelvane::StartLiveSucceeded : KxVelvane::StartLiveRefused,
                                            errorCode.toStdString(), pushUrl.toStdString(),
                                            pushCode.toStdString());
}

// --- Ending and cancelling --------------------------------------------------------

void LiveLogic::on_sigRequestStopLive()
{
    logInfo("LiveLogic::on_sigRequestStopLive");
    // The facade asked for this stop itself, so unlike in endLive it is not told to stop again.
    // The platform is told whatever the state was.
    setLiveState(DataCenter::kLiveIdle);
    m_d->serverCommu()->reqStopLive(m_d->uid());
}

void LiveLogic::on_sigStopLive(bool bSucc)
{
    logInfo("LiveLogic::on_sigStopLive bSucc = %d", bSucc ? 1 : 0);
    // The flag bSucc does not matter here: a refused stop is an answer too, and the waiting quit
    // goes on either way.
    if (m_d->quitWaitsForStop)
        finishQuitWait(true);
}

void LiveLogic::on_sigSetLiveInfoCancel()
{
    logInfo("LiveLogic::on_sigSetLiveInfoCancel");
    // No request is sent from here. If a start is already on its way, on_sigStartLive finds the
    // idle state when the reply comes and stops that live.
    setLiveState(DataCenter::kLiveIdle);
}

bool LiveLogic::endLive()
{
    // Read before the next line overwrites it, since the old state decides who is told. From state
    // 2 only the facade is stopped and the result is false; from state 5 the platform gets a stop
    // as well and the result is true.
    const int state = m_d->dataCenter()->liveState();
    setLiveState(DataCenter::kLiveIdle);
    // From state 4 on the platform may hold the live: it is told as well,
    // first, so that its answer is on its way while the facade stops.
    const bool tellPlatform = state >= DataCenter::kLiveStartSent;
    if (tellPlatform)
        m_d->serverCommu()->reqStopLive(m_d->uid());
    m_d->castkitProxy()->stopLive();
    return tellPlatform;
}

void LiveLogic::stopLive()
{
    logInfo("LiveLogic::stopLive liveState = %d", m_d->dataCenter()->liveState());
    endLive();
}

void LiveLogic::on_sigEndLiveToQuit()
{
    const int state = m_d->dataCenter()->liveState();
    logInfo("LiveLogic::on_sigEndLiveToQuit liveState = %d", state);
    // When idle, the left side is already true and endLive is not called, so the facade gets no
    // stop. From states 1 to 3 endLive runs but returns false, and the quit is answered at once
    // because no platform reply is due.
    if (state == DataCenter::kLiveIdle || !endLive()) {
        Q_EMIT sigLiveEndedToQuit();
        return;
    }
    m_d->quitWaitsForStop = true;
    // The platform's answer and this timer race, and the flag lets only the first one finish: an
    // answer in time clears it and the timer then does nothing. With `this` as context the lambda
    // is not run once the logic is destroyed.
    QTimer::singleShot(shell::tuning::kQuitStopReplyWaitMs, this, [this] {
        if (m_d->quitWaitsForStop)
            finishQuitWait(false);
    });
}

void LiveLogic::finishQuitWait(bool answered)
{
    // Cleared before the signal, so that neither a late answer nor the timer ends the same wait a
    // second time.
    m_d->quitWaitsForStop = false;
    if (!answered)
        logWarning("LiveLogic::finishQuitWait the platform did not answer the stop within %d ms; the program quits",
                   shell::tuning::kQuitStopReplyWaitMs);
    Q_EMIT sigLiveEndedToQuit();
}

void LiveLogic::on_sigLiveStateChanged()
{
    if (m_d->dataCenter()->liveState() != DataCenter::kLiveIdle)
        return;
    if (m_d->windows)
        m_d->windows->setChatWindowVisible(false);
    showPreviewWindow(false);
    // The window was hidden directly, so the store's show status has to be brought in line with
    // it.
    m_d->dataCenter()->setWindowShowStatus(Data::ChatWindow, false);
}

// --- Quit and logout --------------------------------------------------------------

void LiveLogic::vetoWhileLiving(bool& bEnable)
{
    // Example: state 4, a start sent but not answered, still allows the quit; state 5 refuses it.
    // Without windows the refusal stands, only the tip is missing.
    bEnable = m_d->dataCenter()->liveState() != DataCenter::kLiving;
    if (!bEnable && m_d->windows)
        m_d->windows->showLivingTip();
}

void LiveLogic::on_sigQuit(bool& bEnable)
{
    vetoWhileLiving(bEnable);
}

void LiveLogic::on_sigLogout(bool& bEnable)
{
    vetoWhileLiving(bEnable);
}

// --- Volumes ----------------------------------------------------------------------

void LiveLogic::on_sigMicrophoneVolumeInfoChanged()
{
    const VolumeInfo info = m_d->dataCenter()->microphoneVolumeInfo();
    // A switched-off microphone is sent as volume 0 while the store keeps its value: 60 goes out
    // as 60.0 when enabled and as 0.0 when not, and enabling it again restores 60.
    m_d->castkitProxy()->setMicVolume(info.enabled ? static_cast<float>(info.volume) : 0.0f);
}

void LiveLogic::on_sigVoiceVolumeInfoChanged()
{
    const VolumeInfo info = m_d->dataCenter()->voiceVolumeInfo();
    m_d->castkitProxy()->setDesktopVolume(info.enabled ? static_cast<float>(info.volume) : 0.0f);
}

// --- Windows ----------------------------------------------------------------------

void LiveLogic::on_sigLoginCacheChanged()
{
    const bool logined = m_d->dataCenter()->isLogined();
    // The store also signals changes that leave the login state alone. Only false to true shows
    // the main window; a later signal with true returns here and does not raise it again. A logout
    // is recorded too, so the next login counts as a change.
    if (logined == m_d->logined)
        return;
    m_d->logined = logined;
    if (logined && m_d->windows)
        m_d->windows->showMainWindow();
}

void LiveLogic::on_sigOpenMainWindow()
{
    // showMainWindow would make a missing window, so hasMainWindow is asked first: this path only
    // brings back one that the login has already opened.
    if (m_d->dataCenter()->isLogined() && m_d->windows && m_d->windows->hasMainWindow())
        m_d->windows->showMainWindow();
}

void LiveLogic::on_sigShowAboutWindow()
{
    if (m_d->windows)
        m_d->windows->showAboutWindow();
}

void LiveLogic::on_sigWindowShowStatusd(Data::WindowType nType)
{
    // The signal names only the window type; whether to show or hide it is read back from the
    // store.
    const bool shown = m_d->dataCenter()->windowShowStatus(nType);
    switch (nType) {
    case Data::VideoSettingsWindow:
        showVideoSettingWindow(shown);
        break;
    case Data::PreviewWindow:
        showPreviewWindow(shown);
        break;
    case Data::ChatWindow:
        showChatMessageWindow(shown);
        break;
    case Data::RoomManagerWindow:
        showRoomManagerWindow(shown);
        break;
    case Data::NetTestWindow:
        showNetTestWindow(shown);
        break;
    default:
        // The gift window belongs to the facade.
        break;
    }
}

void LiveLogic::showCompanionWindow(Data::WindowType type, bool show)
{
    if (m_d->windows)
        m_d->windows->showCompanionWindow(type, show);
}

// These four change the window only and leave the store's show status as it is, unlike hiding the
// chat window below.
void LiveLogic::showVideoSettingWindow(bool show) { showCompanionWindow(Data::VideoSettingsWindow, show); }
void LiveLogic::showPreviewWindow(bool show) { showCompanionWindow(Data::PreviewWindow, show); }
void LiveLogic::showRoomManagerWindow(bool show) { showCompanionWindow(Data::RoomManagerWindow, show); }
void LiveLogic::showNetTestWindow(bool show) { showCompanionWindow(Data::NetTestWindow, show); }

void LiveLogic::showChatMessageWindow(bool show)
{
    if (show) {
        if (m_d->windows) {
            // Creating comes first so that there is a window to show; for an existing one the call
            // makes nothing new.
            m_d->windows->createChatWindow();
            m_d->windows->setChatWindowVisible(true);
        }
        return;
    }
    // Hidden, not closed: it keeps its messages.
    if (m_d->windows)
        m_d->windows->setChatWindowVisible(false);
    // Hiding may also be asked directly and not through the store, so the status is written back
    // here, even when there is no window layer.
    m_d->dataCenter()->setWindowShowStatus(Data::ChatWindow, false);
}

void LiveLogic::closeWindows()
{
    if (!m_d->windows)
        return;
    // Only the main and chat windows are closed here; the companion windows are left alone.
    m_d->windows->closeMainWindow();
    m_d->windows->closeChatWindow();
}
