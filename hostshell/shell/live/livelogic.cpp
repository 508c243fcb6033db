#include "livelogic.h"

#include "castkitproxy.h"
#include "loginlogic.h"
#include "sdk.h"
#include "shelltuning.h"
#include "shellwindows.h"

#include "datacenter.h"
#include "servercommu.h"
#include "serverevent.h"

#include "logger.h"

#include <QUuid>

class LiveLogicPrivate {
public:
    explicit LiveLogicPrivate(Sdk* sdk) : sdk(sdk) {}

    Sdk* sdk;
    std::unique_ptr<LiveLogicWindows> windows;
    // The id of the latest title check; replies to others are not ours.
    QString taskId;
    // The main window opens with the change to logged in.
    bool logined = false;

    DataCenter* dataCenter() const { return sdk->dataCenter(); }
    ServerCommu* serverCommu() const { return sdk->serverCommu(); }
    CastkitProxy* castkitProxy() const { return sdk->castkitProxy(); }
    quint32 uid() const { return dataCenter()->userInfo().uid; }
};

LiveLogic::LiveLogic(Sdk* sdk) : m_d(std::make_unique<LiveLogicPrivate>(sdk)) {}

LiveLogic::~LiveLogic() = default;

void LiveLogic::setWindows(std::unique_ptr<LiveLogicWindows> windows)
{
    d_func()->windows = std::move(windows);
}

void LiveLogic::init()
{
    Q_D(LiveLogic);
    LoginLogic* loginLogic = d->sdk->loginLogic();
    connect(loginLogic, &LoginLogic::sigOpenMainWindow, this, &LiveLogic::on_sigOpenMainWindow);
    connect(loginLogic, &LoginLogic::sigLogout, this, &LiveLogic::on_sigLogout);
    connect(loginLogic, &LoginLogic::sigQuit, this, &LiveLogic::on_sigQuit);
    connect(loginLogic, &LoginLogic::sigShowAboutWindow, this, &LiveLogic::on_sigShowAboutWindow);

    DataCenter* dataCenter = d->dataCenter();
    connect(dataCenter, &DataCenter::sigLiveStateChanged, this, &LiveLogic::on_sigLiveStateChanged);
    connect(dataCenter, &DataCenter::sigWindowShowStatus, this, &LiveLogic::on_sigWindowShowStatusd);
    connect(dataCenter, &DataCenter::sigMicrophoneVolumeInfoChanged, this,
            &LiveLogic::on_sigMicrophoneVolumeInfoChanged);
    connect(dataCenter, &DataCenter::sigVoiceVolumeInfoChanged, this, &LiveLogic::on_sigVoiceVolumeInfoChanged);
    connect(dataCenter, &DataCenter::sigLoginCacheChanged, this, &LiveLogic::on_sigLoginCacheChanged);

    ServerEvent* serverEvent = d->sdk->serverEvent();
    connect(serverEvent, &ServerEvent::sigVerifyKeyWordResp, this, &LiveLogic::on_sigVerifyKeyWordResp);
    connect(serverEvent, &ServerEvent::sigVerifyKeyWordFailed, this, &LiveLogic::on_sigVerifyKeyWordFailed);
    connect(serverEvent, &ServerEvent::sigSetLiveInfoResp, this, &LiveLogic::on_sigSetLiveInfoResp);
    connect(serverEvent, &ServerEvent::sigStopLiveBeforeStartLive, this, &LiveLogic::on_sigStopLiveBeforeStartLive);
    connect(serverEvent, &ServerEvent::sigStartLive, this, &LiveLogic::on_sigStartLive);
    connect(serverEvent, &ServerEvent::sigStopLive, this, &LiveLogic::on_sigStopLive);

    CastkitProxy* castkitProxy = d->castkitProxy();
    connect(castkitProxy, &CastkitProxy::sigRequestSetLiveInfo, this, &LiveLogic::on_sigRequestSetLiveInfo);
    connect(castkitProxy, &CastkitProxy::sigRequestStartLive, this, &LiveLogic::on_sigRequestStartLive);
    connect(castkitProxy, &CastkitProxy::sigRequestStopLive, this, &LiveLogic::on_sigRequestStopLive);
    connect(castkitProxy, &CastkitProxy::sigSetLiveInfoCancel, this, &LiveLogic::on_sigSetLiveInfoCancel);
    connect(castkitProxy, &CastkitProxy::sigStartDeskCapture, this, &LiveLogic::on_sigStartDeskCapture);
}

void LiveLogic::setLiveState(int state)
{
    d_func()->dataCenter()->setLiveState(state);
}

void LiveLogic::clearLiveInfo()
{
    d_func()->dataCenter()->setLiveInfo(LiveInfo());
}

// --- Preparing and starting -----------------------------------------------------

void LiveLogic::prepareLive()
{
    Q_D(LiveLogic);
    logInfo("LiveLogic::prepareLive");
    if (d->windows)
        d->windows->createChatWindow();
    setLiveState(DataCenter::kLiveSetupOpen);
    d->castkitProxy()->startDesktopLive();
}

void LiveLogic::on_sigRequestSetLiveInfo(QString title, quint32 gameId)
{
    Q_D(LiveLogic);
    LiveInfo info;
    info.gameId = gameId;
    info.title = title;
    d->dataCenter()->setLiveInfo(info);
    d->taskId = QUuid::createUuid().toString();
    logInfo("LiveLogic::on_sigRequestSetLiveInfo gameId = %u, taskId = %s", gameId, d->taskId.toUtf8().constData());
    d->serverCommu()->reqVerifyKeyWord(d->uid(), title, d->taskId);
}

void LiveLogic::on_sigVerifyKeyWordResp(bool bSucc, QString taskId)
{
    Q_D(LiveLogic);
    // Other ids are the scene's own checks, answered through the facade bridge.
    if (taskId.isEmpty() || taskId != d->taskId)
        return;
    d->taskId.clear();
    logInfo("LiveLogic::on_sigVerifyKeyWordResp bSucc = %d", bSucc ? 1 : 0);
    if (!bSucc) {
        clearLiveInfo();
        d->castkitProxy()->setLiveInfoResult(KxVelvane::LiveInfoIllegalWord);
        return;
    }
    const LiveInfo info = d->dataCenter()->liveInfo();
    d->serverCommu()->reqSetLiveInfo(static_cast<quint32>(d->dataCenter()->userInfo().roomId), info.title,
                                     info.gameId);
}

void LiveLogic::on_sigVerifyKeyWordFailed(QString taskId)
{
    Q_D(LiveLogic);
    if (taskId.isEmpty() || taskId != d->taskId)
        return;
    d->taskId.clear();
    // The facade's settings window would otherwise wait for good.
    logWarning("LiveLogic::on_sigVerifyKeyWordFailed the title could not be checked");
    clearLiveInfo();
    d->castkitProxy()->setLiveInfoResult(KxVelvane::LiveInfoFailed);
}

void LiveLogic::on_sigSetLiveInfoResp(bool bSucc)
{
    logInfo("LiveLogic::on_sigSetLiveInfoResp bSucc = %d", bSucc ? 1 : 0);
    if (!bSucc)
        clearLiveInfo();
    d_func()->castkitProxy()->setLiveInfoResult(bSucc ? KxVelvane::LiveInfoAccepted : KxVelvane::LiveInfoFailed);
}

void LiveLogic::on_sigStartDeskCapture()
{
    logInfo("LiveLogic::on_sigStartDeskCapture");
    setLiveState(DataCenter::kLiveCaptureRunning);
}

void LiveLogic::on_sigRequestStartLive()
{
    Q_D(LiveLogic);
    logInfo("LiveLogic::on_sigRequestStartLive");
    setLiveState(DataCenter::kLiveStartAsked);
    d->serverCommu()->reqStoptLiveBeforeStartLive(d->uid());
}

void LiveLogic::on_sigStopLiveBeforeStartLive(bool bSucc)
{
    Q_D(LiveLogic);
    const int state = d->dataCenter()->liveState();
    logInfo("LiveLogic::on_sigStopLiveBeforeStartLive bSucc = %d, liveState = %d", bSucc ? 1 : 0, state);
    // A reply that comes after a cancel starts nothing.
    if (state != DataCenter::kLiveStartAsked)
        return;
    if (bSucc) {
        setLiveState(DataCenter::kLiveStartSent);
        d->serverCommu()->reqStartLive(d->uid());
    } else {
        d->castkitProxy()->requestStartLiveResp(KxVelvane::StartLiveRefused, shell::tuning::kStaleStopFailedCode, std::string(), std::string());
    }
}

void LiveLogic::on_sigStartLive(bool bSucc, QString errorCode, QString pushUrl, QString pushCode)
{
    Q_D(LiveLogic);
    const int state = d->dataCenter()->liveState();
    logInfo("LiveLogic::on_sigStartLive bSucc = %d, liveState = %d", bSucc ? 1 : 0, state);
    if (state != DataCenter::kLiveStartSent) {
        // The anchor cancelled while the platform was starting the live: it
        // is stopped there again. During a newer start the reply is not ours.
        if (bSucc && state < DataCenter::kLiveStartAsked)
            d->serverCommu()->reqStopLive(d->uid());
        return;
    }
    if (bSucc)
        setLiveState(DataCenter::kLiving);
    d->castkitProxy()->requestStartLiveResp(bSucc ? KxVelvane::StartLiveSucceeded : KxVelvane::StartLiveRefused,
                                            errorCode.toStdString(), pushUrl.toStdString(),
                                            pushCode.toStdString());
}

// --- Ending and cancelling --------------------------------------------------------

void LiveLogic::on_sigRequestStopLive()
{
    Q_D(LiveLogic);
    logInfo("LiveLogic::on_sigRequestStopLive");
    setLiveState(DataCenter::kLiveIdle);
    d->serverCommu()->reqStopLive(d->uid());
}

void LiveLogic::on_sigStopLive(bool bSucc)
{
    logInfo("LiveLogic::on_sigStopLive bSucc = %d", bSucc ? 1 : 0);
}

void LiveLogic::on_sigSetLiveInfoCancel()
{
    logInfo("LiveLogic::on_sigSetLiveInfoCancel");
    setLiveState(DataCenter::kLiveIdle);
}

void LiveLogic::stopLive()
{
    Q_D(LiveLogic);
    const int state = d->dataCenter()->liveState();
    logInfo("LiveLogic::stopLive liveState = %d", state);
    setLiveState(DataCenter::kLiveIdle);
    d->castkitProxy()->stopLive();
    // From state 4 on the platform may hold the live: it is told as well.
    if (state >= DataCenter::kLiveStartSent)
        d->serverCommu()->reqStopLive(d->uid());
}

void LiveLogic::on_sigLiveStateChanged()
{
    Q_D(LiveLogic);
    if (d->dataCenter()->liveState() != DataCenter::kLiveIdle)
        return;
    if (d->windows)
        d->windows->setChatWindowVisible(false);
    showPreviewWindow(false);
    d->dataCenter()->setWindowShowStatus(Data::ChatWindow, false);
}

// --- Quit and logout --------------------------------------------------------------

void LiveLogic::vetoWhileLiving(bool& bEnable)
{
    Q_D(LiveLogic);
    bEnable = d->dataCenter()->liveState() != DataCenter::kLiving;
    if (!bEnable && d->windows)
        d->windows->showLivingTip();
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
    Q_D(LiveLogic);
    const VolumeInfo info = d->dataCenter()->microphoneVolumeInfo();
    d->castkitProxy()->setMicVolume(info.enabled ? static_cast<float>(info.volume) : 0.0f);
}

void LiveLogic::on_sigVoiceVolumeInfoChanged()
{
    Q_D(LiveLogic);
    const VolumeInfo info = d->dataCenter()->voiceVolumeInfo();
    d->castkitProxy()->setDesktopVolume(info.enabled ? static_cast<float>(info.volume) : 0.0f);
}

// --- Windows ----------------------------------------------------------------------

void LiveLogic::on_sigLoginCacheChanged()
{
    Q_D(LiveLogic);
    const bool logined = d->dataCenter()->isLogined();
    if (logined == d->logined)
        return;
    d->logined = logined;
    if (logined && d->windows)
        d->windows->showMainWindow();
}

void LiveLogic::on_sigOpenMainWindow()
{
    Q_D(LiveLogic);
    if (d->dataCenter()->isLogined() && d->windows && d->windows->hasMainWindow())
        d->windows->showMainWindow();
}

void LiveLogic::on_sigShowAboutWindow()
{
    Q_D(LiveLogic);
    if (d->windows)
        d->windows->showAboutWindow();
}

void LiveLogic::on_sigWindowShowStatusd(Data::WindowType nType)
{
    const bool shown = d_func()->dataCenter()->windowShowStatus(nType);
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
    Q_D(LiveLogic);
    if (d->windows)
        d->windows->showCompanionWindow(type, show);
}

void LiveLogic::showVideoSettingWindow(bool show) { showCompanionWindow(Data::VideoSettingsWindow, show); }
void LiveLogic::showPreviewWindow(bool show) { showCompanionWindow(Data::PreviewWindow, show); }
void LiveLogic::showRoomManagerWindow(bool show) { showCompanionWindow(Data::RoomManagerWindow, show); }
void LiveLogic::showNetTestWindow(bool show) { showCompanionWindow(Data::NetTestWindow, show); }

void LiveLogic::showChatMessageWindow(bool show)
{
    Q_D(LiveLogic);
    if (show) {
        if (d->windows) {
            d->windows->createChatWindow();
            d->windows->setChatWindowVisible(true);
        }
        return;
    }
    // Hidden, not closed: it keeps its messages.
    if (d->windows)
        d->windows->setChatWindowVisible(false);
    d->dataCenter()->setWindowShowStatus(Data::ChatWindow, false);
}

void LiveLogic::closeWindows()
{
    Q_D(LiveLogic);
    if (!d->windows)
        return;
    d->windows->closeMainWindow();
    d->windows->closeChatWindow();
}
