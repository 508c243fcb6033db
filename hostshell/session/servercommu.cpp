#include "servercommu.h"

#include "datacenter.h"
#include "serverevent.h"

#include "accountverifycodepackets.h"
#include "anchorinfopackets.h"
#include "banlistpackets.h"
#include "banstatuspackets.h"
#include "cancelbanpackets.h"
#include "danmuframereader.h"
#include "danmuheader.h"
#include "danmumessagebody.h"
#include "endpointsettings.h"
#include "gamelistpackets.h"
#include "giftlistpackets.h"
#include "giftversionpackets.h"
#include "keywordlistsettingpackets.h"
#include "liveinfopackets.h"
#include "normalloginpackets.h"
#include "querykeywordlistpackets.h"
#include "querykeywordswitchpackets.h"
#include "querystreaminfopackets.h"
#include "setbanpackets.h"
#include "switchkeywordpackets.h"
#include "switchlivepackets.h"
#include "ticketloginpackets.h"
#include "verifykeywordpackets.h"
#include "versioninfopackets.h"

#include "httpconnection.h"
#include "tcpconnection.h"

#include "logger.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

using ReplySlot = void (ServerEvent::*)(HttpRequestDelegate*, bool, const QByteArray&);

constexpr quint32 kSwitchOff = 0;
constexpr quint32 kSwitchOn = 1;
constexpr quint32 kChatUserType = 2;

} // namespace

class ServerCommuPrivate {
public:
    ServerCommuPrivate(ServerCommu* owner, DataCenter* dataCenter)
        : dataCenter(dataCenter), danmuKeepLiveTimer(new QTimer(owner)),
          httpConnection(new HttpConnection(owner, wirekit::tuning::kDefaultWorkerCount)),
          danmuTcpConnection(new TcpConnection(owner))
    {
    }

    // Marshals the packet into the delegate's body, wires its completion to
    // the reply slot and queues it. The queued delegate, or null when no
    // body could be made (nothing is sent then).
    HttpRequestDelegate* post(protocol::HttpPacketBase& packet, protocol::HttpRequestDelegateBase* delegate,
                              ReplySlot slot, const QString& taskId = QString())
    {
        packet.marshal();
        if (!taskId.isEmpty())
            delegate->setTaskId(taskId);
        if (!delegate->setPostData(&packet)) {
            delete delegate;
            return nullptr;
        }
        if (serverEvent)
            QObject::connect(delegate, &HttpRequestDelegate::done, serverEvent, slot);
        httpConnection->request(delegate);
        return delegate;
    }

    void switchLive(const char* name, quint32 kxid, quint32 status, ReplySlot slot)
    {
        logInfo("ServerCommu::%s kxid = %u", name, kxid);
        protocol::SwitchLiveReqPacket packet;
        packet.kxid = kxid;
        packet.status = status;
        post(packet, new protocol::SwitchLiveHttpRequestDelegate, slot);
    }

    template <typename Packet, typename Delegate>
    void banRequest(quint32 roomId, quint32 anchorKxid, quint32 kxid, ReplySlot slot)
    {
        Packet packet;
        packet.roomId = roomId;
        packet.anchorKxid = anchorKxid;
        packet.kxid = kxid;
        post(packet, new Delegate, slot);
    }

    DataCenter* dataCenter;
    ServerEvent* serverEvent = nullptr;
    QTimer* danmuKeepLiveTimer;
    HttpConnection* httpConnection;
    TcpConnection* danmuTcpConnection;
    // Task id of the request that carries the pending login.
    QString pendingLoginTaskId;
};

ServerCommu::ServerCommu(DataCenter* dataCenter, QObject* parent, int keepAliveIntervalMs)
    : QObject(parent), m_d(std::make_unique<ServerCommuPrivate>(this, dataCenter))
{
    Q_D(ServerCommu);
    d->danmuKeepLiveTimer->setInterval(keepAliveIntervalMs);
    connect(d->danmuKeepLiveTimer, &QTimer::timeout, this, &ServerCommu::on_danmuKeepLiveTimer_timeout);
}

ServerCommu::~ServerCommu() = default;

void ServerCommu::init(ServerEvent* serverEvent)
{
    Q_D(ServerCommu);
    d->serverEvent = serverEvent;
    connect(d->danmuTcpConnection, &TcpConnection::dataArrived, this,
            &ServerCommu::on_danmuTcpConnection_dataArrived);
    connect(d->danmuTcpConnection, &QAbstractSocket::connected, this, &ServerCommu::on_danmuTcpConnection_connected);
    connect(d->danmuTcpConnection, &QAbstractSocket::disconnected, this,
            &ServerCommu::on_danmuTcpConnection_disconnected);
}

// --- Login --------------------------------------------------------------------

bool ServerCommu::canLogin() const
{
    return d_func()->dataCenter->loginCache().loginState == LoginCache::kNotLoggedIn;
}

void ServerCommu::startLogin()
{
    LoginCache pending;
    pending.loginState = LoginCache::kPending;
    d_func()->dataCenter->setLoginCache(pending);
}

void ServerCommu::reqLogin(const QString& loginName, const QString& password, const QString& captchaId,
                           const QString& captchaCode)
{
    Q_D(ServerCommu);
    const bool canSend = canLogin();
    logInfo("ServerCommu::reqLogin bCanSend = %d, passport = %s", canSend, loginName.toUtf8().constData());
    if (!canSend)
        return;
    startLogin();
    protocol::NormalLoginReqPacket packet;
    packet.loginName = loginName;
    packet.password = password;
    packet.captchaId = captchaId;
    packet.captchaCode = captchaCode;
    const HttpRequestDelegate* sent =
        d->post(packet, new protocol::NormalLoginHttpRequestDelegate, &ServerEvent::S2C_NormalLoginResp);
    d->pendingLoginTaskId = sent ? sent->taskId() : QString();
}

void ServerCommu::reqLogin(const QString& ticket)
{
    Q_D(ServerCommu);
    const bool canSend = canLogin();
    logInfo("ServerCommu::reqLogin bCanSend = %d", canSend);
    if (!canSend)
        return;
    startLogin();
    protocol::TicketLoginReqPacket packet;
    packet.ticket = ticket;
    const HttpRequestDelegate* sent =
        d->post(packet, new protocol::TicketLoginHttpRequestDelegate, &ServerEvent::S2C_TicketLoginResp);
    d->pendingLoginTaskId = sent ? sent->taskId() : QString();
}

bool ServerCommu::isPendingLoginRequest(const HttpRequestDelegate* request) const
{
    const QString& pending = d_func()->pendingLoginTaskId;
    return request && !pending.isEmpty() && request->taskId() == pending;
}

void ServerCommu::reqAccountNewVerifyCode()
{
    logInfo("ServerCommu::reqAccountNewVerifyCode");
    protocol::AccountVerifyCodeReqPacket packet;
    d_func()->post(packet, new protocol::AccountVerifyCodeHttpRequestDelegate,
                   &ServerEvent::S2C_AccountVerifyCodeResp);
}

// --- Profile and version ------------------------------------------------------

void ServerCommu::reqVersionInfo()
{
    logInfo("ServerCommu::reqVersionInfo");
    protocol::VersionInfoReqPacket packet;
    d_func()->post(packet, new protocol::VersionInfoHttpRequestDelegate, &ServerEvent::S2C_VersionInfoResp);
}

void ServerCommu::reqAnchorInfo(quint32 kxid)
{
    logInfo("ServerCommu::reqAnchorInfo kxid = %u", kxid);
    protocol::AnchorInfoReqPacket packet;
    packet.kxid = kxid;
    d_func()->post(packet, new protocol::AnchorInfoHttpRequestDelegate, &ServerEvent::S2C_AnchorInfoResp);
}

void ServerCommu::reqUpdateAnchorInfo(quint32 kxid)
{
    if (kxid == 0) {
        logError("ServerCommu::reqUpdateAnchorInfo kxid = %u", kxid);
        return;
    }
    protocol::AnchorInfoReqPacket packet;
    packet.kxid = kxid;
    d_func()->post(packet, new protocol::AnchorInfoHttpRequestDelegate, &ServerEvent::S2C_UpdateAnchorInfoResp);
}

// --- Keyword filter -------------------------------------------------------------

void ServerCommu::reqQueryKeyWordSwitch(quint32 roomId)
{
    protocol::QueryKeyWordSwitchReqPacket packet;
    packet.roomId = roomId;
    d_func()->post(packet, new protocol::QueryKeyWordSwitchHttpRequestDelegate,
                   &ServerEvent::S2C_QueryKeyWordSwitchResp);
}

void ServerCommu::reqVerifyKeyWord(quint32 kxid, const QString& keyword, const QString& taskId)
{
    protocol::VerifyKeyWordReqPacket packet;
    packet.kxid = kxid;
    packet.keyword = keyword;
    d_func()->post(packet, new protocol::VerifyKeyWordHttpRequestDelegate, &ServerEvent::S2C_VerifyKeyWordResp,
                   taskId);
}

void ServerCommu::reqSwitchKeyWord(quint32 roomId, bool on)
{
    protocol::SwitchKeyWordReqPacket packet;
    packet.roomId = roomId;
    packet.status = on ? kSwitchOn : kSwitchOff;
    d_func()->post(packet, new protocol::SwitchKeyWordHttpRequestDelegate, &ServerEvent::S2C_SwitchKeyWordResp);
}

void ServerCommu::reqQueryKeyWordList(quint32 roomId)
{
    protocol::QueryKeyWordListReqPacket packet;
    packet.roomId = roomId;
    d_func()->post(packet, new protocol::QueryKeyWordListHttpRequestDelegate,
                   &ServerEvent::S2C_QueryKeyWordListResp);
}

void ServerCommu::reqKeyWordListSetting(quint32 roomId, const QStringList& keywords)
{
    protocol::KeyWordListSettingReqPacket packet;
    packet.roomId = roomId;
    packet.keywords = keywords;
    d_func()->post(packet, new protocol::KeyWordListSettingHttpRequestDelegate,
                   &ServerEvent::S2C_KeyWordListSettingResp);
}

// --- Live control ---------------------------------------------------------------

void ServerCommu::reqStoptLiveBeforeStartLive(quint32 kxid)
{
    d_func()->switchLive("reqStoptLiveBeforeStartLive", kxid, kSwitchOff,
                         &ServerEvent::S2C_StopLiveBeforeStartLiveResp);
}

void ServerCommu::reqStartLive(quint32 kxid)
{
    d_func()->switchLive("reqStartLive", kxid, kSwitchOn, &ServerEvent::S2C_StartLiveResp);
}

void ServerCommu::reqStopLive(quint32 kxid)
{
    d_func()->switchLive("reqStopLive", kxid, kSwitchOff, &ServerEvent::S2C_StopLiveResp);
}

void ServerCommu::reqStreamInfo(quint32 kxid)
{
    logInfo("ServerCommu::reqStreamInfo kxid = %u", kxid);
    protocol::QueryStreamInfoReqPacket packet;
    packet.kxid = kxid;
    d_func()->post(packet, new protocol::QueryStreamInfoHttpRequestDelegate, &ServerEvent::S2C_QueryStreamInfoResp);
}

void ServerCommu::reqSetLiveInfo(quint32 roomId, const QString& title, quint32 gameId)
{
    logInfo("ServerCommu::reqSetLiveInfo roomId = %u, title = %s, gameId = %u", roomId, title.toUtf8().constData(),
            gameId);
    protocol::LiveInfoReqPacket packet;
    packet.roomId = roomId;
    packet.title = title;
    packet.gameId = gameId;
    d_func()->post(packet, new protocol::LiveInfoHttpRequestDelegate, &ServerEvent::S2C_SetLiveInfoResp);
}

// --- Lists ----------------------------------------------------------------------

void ServerCommu::reqGameList(quint32 offset, quint32 size)
{
    Q_D(ServerCommu);
    if (offset == 0)
        d->dataCenter->resetGameList();
    protocol::GameListReqPacket packet;
    packet.offset = offset;
    packet.size = size;
    d->post(packet, new protocol::GameListHttpRequestDelegate, &ServerEvent::S2C_GameListResp);
}

void ServerCommu::reqGameList() { reqGameList(0, session::tuning::kListPageSize); }

void ServerCommu::reqBanList(quint32 roomId, quint32 anchorKxid, quint32 offset, quint32 size)
{
    Q_D(ServerCommu);
    if (offset == 0)
        d->dataCenter->clearBanList();
    protocol::BanListReqPacket packet;
    packet.roomId = roomId;
    packet.anchorKxid = anchorKxid;
    packet.offset = offset;
    packet.size = size;
    d->post(packet, new protocol::BanListHttpRequestDelegate, &ServerEvent::S2C_BanListResp);
}

void ServerCommu::reqBanList(quint32 roomId, quint32 anchorKxid)
{
    reqBanList(roomId, anchorKxid, 0, session::tuning::kListPageSize);
}

void ServerCommu::reqBanStatus(quint32 roomId, quint32 anchorKxid, quint32 kxid)
{
    logInfo("ServerCommu::reqBanStatus roomId = %u, kXid = %u", roomId, kxid);
    d_func()->banRequest<protocol::BanStatusReqPacket, protocol::BanStatusHttpRequestDelegate>(
        roomId, anchorKxid, kxid, &ServerEvent::S2C_ReqBanStatusResp);
}

void ServerCommu::reqSetBan(quint32 roomId, quint32 anchorKxid, quint32 kxid)
{
    logInfo("ServerCommu::reqSetBan roomId = %u, kXid = %u", roomId, kxid);
    d_func()->banRequest<protocol::SetBanReqPacket, protocol::SetBanHttpRequestDelegate>(roomId, anchorKxid, kxid,
                                                                                       &ServerEvent::S2C_SetBanResp);
}

void ServerCommu::reqCancelBan(quint32 roomId, quint32 anchorKxid, quint32 kxid)
{
    logInfo("ServerCommu::reqCancelBan roomId = %u, kXid = %u", roomId, kxid);
    d_func()->banRequest<protocol::CancelBanReqPacket, protocol::CancelBanHttpRequestDelegate>(
        roomId, anchorKxid, kxid, &ServerEvent::S2C_CancelBanResp);
}

void ServerCommu::reqGiftInfoList()
{
    logInfo("ServerCommu::reqGiftInfoList");
    protocol::GiftListReqPacket packet;
    d_func()->post(packet, new protocol::GiftListHttpRequestDelegate, &ServerEvent::S2C_GiftListResp);
}

void ServerCommu::reqGiftVersionFlag()
{
    logInfo("ServerCommu::reqGiftVersionFlag");
    protocol::GiftVersionReqPacket packet;
    d_func()->post(packet, new protocol::GiftVersionHttpRequestDelegate, &ServerEvent::S2C_GiftVersionFlagResp);
}

// --- Chat -----------------------------------------------------------------------

void ServerCommu::connectToDanmuServer()
{
    logInfo("ServerCommu::connectToDanmuServer");
    d_func()->danmuTcpConnection->tcp_connect(getDanmuServerHost(), getDanmuServerPort());
}

bool ServerCommu::enableSend() const
{
    Q_D(const ServerCommu);
    const UserInfo user = d->dataCenter->userInfo();
    return user.uid != 0 && user.isAnchor && user.roomId != 0
           && d->dataCenter->danMuLoginState() != DataCenter::kDanMuNotLoggedIn;
}

void ServerCommu::fillDanMuMessageBody(protocol::DanMuMessageBody& body) const
{
    const UserInfo user = d_func()->dataCenter->userInfo();
    body.roomId = static_cast<quint32>(user.roomId);
    body.liveId = QString::number(user.roomId);
    body.uid = user.uid;
    body.nickname = user.nickname;
    body.userType = kChatUserType;
}

void ServerCommu::sendDanMuMessage(protocol::DanMuMessageBody& body, const DanMuHeader* header)
{
    const DanMuHeader defaultHeader;
    d_func()->danmuTcpConnection->tcp_send(protocol::makeDanMuFrame(header ? *header : defaultHeader, body.marshal()));
}

void ServerCommu::reqDanMuLogin()
{
    Q_D(ServerCommu);
    const UserInfo user = d->dataCenter->userInfo();
    logInfo("ServerCommu::reqDanMuLogin kxid = %u, is_anchor = %d, room_id = %d", user.uid, user.isAnchor,
            user.roomId);
    if (user.uid == 0 || !user.isAnchor || user.roomId == 0
        || d->dataCenter->danMuLoginState() != DataCenter::kDanMuNotLoggedIn)
        return;
    d->dataCenter->setDanMuLoginState(DataCenter::kDanMuLoginSent);
    stopDanMuKeepLive();
    protocol::DanMuMessageBody body;
    body.msgType = protocol::DanMuLogin;
    fillDanMuMessageBody(body);
    sendDanMuMessage(body);
}

void ServerCommu::reqDanMuLogout()
{
    Q_D(ServerCommu);
    const bool canSend = enableSend();
    const bool loggedIn = d->dataCenter->isDanMuLogined();
    logInfo("ServerCommu::reqDanMuLogout enableSend = %d, bLogined = %d", canSend, loggedIn);
    if (!canSend || !loggedIn)
        return;
    stopDanMuKeepLive();
    protocol::DanMuMessageBody body;
    body.msgType = protocol::DanMuLogout;
    fillDanMuMessageBody(body);
    sendDanMuMessage(body);
}

void ServerCommu::reqDanMuKeepAlive()
{
    const bool canSend = enableSend();
    logInfo("ServerCommu::reqDanMuKeepAlive enableSend = %d", canSend);
    if (!canSend)
        return;
    protocol::DanMuMessageBody body;
    body.msgType = protocol::DanMuKeepAlive;
    fillDanMuMessageBody(body);
    sendDanMuMessage(body);
}

void ServerCommu::reqDanMuChat(const QString& content)
{
    const bool canSend = enableSend();
    logInfo("ServerCommu::reqDanMuChat enableSend = %d", canSend);
    if (!canSend)
        return;
    protocol::DanMuMessageBody body;
    body.msgType = protocol::DanMuChat;
    fillDanMuMessageBody(body);
    body.content = content;
    sendDanMuMessage(body);
}

void ServerCommu::startDanMuKeepLive()
{
    logInfo("ServerCommu::startDanMuKeepLive");
    stopDanMuKeepLive();
    d_func()->danmuKeepLiveTimer->start();
}

void ServerCommu::stopDanMuKeepLive()
{
    logInfo("ServerCommu::stopDanMuKeepLive");
    QTimer* timer = d_func()->danmuKeepLiveTimer;
    if (timer->isActive())
        timer->stop();
}

void ServerCommu::flushDanMuConnection()
{
    TcpConnection* link = d_func()->danmuTcpConnection;
    QElapsedTimer clock;
    clock.start();
    link->flush();
    while (link->bytesToWrite() > 0 && link->state() == QAbstractSocket::ConnectedState) {
        const qint64 leftMs = session::tuning::kDanMuLogoutFlushMs - clock.elapsed();
        if (leftMs <= 0 || !link->waitForBytesWritten(static_cast<int>(leftMs)))
            break;
    }
    if (link->bytesToWrite() > 0)
        logWarning("ServerCommu::disconnectDanmuServer %lld bytes were not sent before the close",
                   static_cast<long long>(link->bytesToWrite()));
}

void ServerCommu::disconnectDanmuServer()
{
    Q_D(ServerCommu);
    reqDanMuLogout();
    const bool connected = d->danmuTcpConnection->tcp_isConnected();
    logInfo("ServerCommu::disconnectDanmuServer reconnect = %d, isDanmuTcpConnected = %d", 0, connected);
    if (connected)
        flushDanMuConnection();
    // Also when the link is down: a reconnection after shutdown would log
    // in to the chat again.
    d->danmuTcpConnection->tcp_disconnect(true);
}

TcpConnection* ServerCommu::danmuConnection() const { return d_func()->danmuTcpConnection; }

void ServerCommu::on_danmuTcpConnection_dataArrived(QByteArray data)
{
    Q_D(ServerCommu);
    if (!d->serverEvent || d->serverEvent->parseDanMuData(data))
        return;
    // The stream is out of step: start over on a new connection.
    logError("ServerCommu::on_danmuTcpConnection_dataArrived the chat stream is out of step, reconnecting");
    d->danmuTcpConnection->tcp_disconnect(false);
}

void ServerCommu::on_danmuTcpConnection_connected()
{
    Q_D(ServerCommu);
    logInfo("ServerCommu::on_danmuTcpConnection_connected");
    if (d->serverEvent)
        d->serverEvent->resetDanMuData();
    d->dataCenter->setDanMuLoginState(DataCenter::kDanMuNotLoggedIn);
    reqDanMuLogin();
}

void ServerCommu::on_danmuTcpConnection_disconnected()
{
    Q_D(ServerCommu);
    logInfo("ServerCommu::on_danmuTcpConnection_disconnected");
    if (d->serverEvent)
        d->serverEvent->resetDanMuData();
    d->dataCenter->setDanMuLoginState(DataCenter::kDanMuNotLoggedIn);
}

void ServerCommu::on_danmuKeepLiveTimer_timeout() { reqDanMuKeepAlive(); }
