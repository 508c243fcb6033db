/*
 * Sends the application's requests to the platform: single HTTP requests for login, profile,
 * keywords, live control, lists and gifts, and frames over one lasting TCP link for the chat. An
 * HTTP request fills a packet and passes through ServerCommuPrivate::post, which ties its
 * completion to a ServerEvent slot, so no HTTP reply is read here. The chat side follows the
 * socket's signals: a new link resets the parser and the login state and then logs in, and
 * arriving bytes go to ServerEvent. DataCenter holds the login states that decide what may be
 * sent. init() has to run before the first request or chat connection, because it supplies the
 * receiver of the replies and wires the link's signals.
 */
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
#include "protocoltuning.h"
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

// Both the keyword switch and the live switch carry these two values in their status field.
constexpr quint32 kSwitchOff = 0;
constexpr quint32 kSwitchOn = 1;
constexpr quint32 kChatUserType = 2;

} // namespace

// Holds the connections, the timer and the steps that the request methods share. ServerCommu
// creates it in its initializer list, when its QObject base is already built, so the timer can
// take the owner as its parent.
class ServerCommuPrivate {
public:
    ServerCommuPrivate(ServerCommu* owner, DataCenter* dataCenter, std::unique_ptr<ReconnectClock> chatLinkClock)
        : dataCenter(dataCenter), danmuKeepLiveTimer(new QTimer(owner)),
          httpConnection(new HttpConnection(owner, wirekit::tuning::kDefaultWorkerCount)),
          danmuTcpConnection(new TcpConnection(owner, std::move(chatLinkClock)))
    {
    }

    // Marshals the packet into the delegate's body, wires its completion to
    // the reply slot and queues it. The queued delegate, or null when no
    // body could be made (nothing is sent then).
    HttpRequestDelegate* post(protocol::HttpPacketBase& packet, protocol::HttpRequestDelegateBase* delegate,
                              ReplySlot slot, const QString& taskId = QString())
    {
        // The packets are locals of the request methods and are gone soon after this returns, so
        // what the request needs must be in the delegate by then.
        packet.marshal();
        // An empty id leaves the delegate's own in place. The two logins read that one back
        // through the returned pointer.
        if (!taskId.isEmpty())
            delegate->setTaskId(taskId);
        // Nothing is connected or queued yet, so on failure the delegate still belongs to this
        // method and can be deleted directly.
        if (!delegate->setPostData(&packet)) {
            delete delegate;
            return nullptr;
        }
        // Connected before the request is queued, so that done cannot fire without its receiver.
        // Before init() there is no receiver: the request still goes out, but no slot hears its
        // reply.
        if (serverEvent)
            QObject::connect(delegate, &HttpRequestDelegate::done, serverEvent, slot);
        httpConnection->request(delegate);
        return delegate;
    }

    // Starting, stopping and stopping before a start send the same packet; they differ in status
    // and in the slot that takes the reply. The name is used for the log line only.
    void switchLive(const char* name, quint32 kxid, quint32 status, ReplySlot slot)
    {
        logInfo("ServerCommu::%s kxid = %u", name, kxid);
        protocol::SwitchLiveReqPacket packet;
        packet.kxid = kxid;
        packet.status = status;
        post(packet, new protocol::SwitchLiveHttpRequestDelegate, slot);
    }

    // Packet needs the fields roomId, anchorKxid and kxid, and Delegate a default constructor. The
    // query, the ban and its removal differ in these two types and in the reply slot.
    template <typename Packet, typename Delegate>
    void banRequest(quint32 roomId, quint32 anchorKxid, quint32 kxid, ReplySlot slot)
    {
        Packet packet;
        packet.roomId = roomId;
        packet.anchorKxid = anchorKxid;
        packet.kxid = kxid;
        post(packet, new Delegate, slot);
    }

    // Used without a null check and not deleted here, so the store has to outlive this object.
    DataCenter* dataCenter;
    // Null until init(); post and the chat handlers test it before use.
    ServerEvent* serverEvent = nullptr;
    QTimer* danmuKeepLiveTimer;
    HttpConnection* httpConnection;
    // One object serves every reconnection, so the signal connections made in init() stay valid
    // from link to link.
    TcpConnection* danmuTcpConnection;
    // Task id of the request that carries the pending login.
    QString pendingLoginTaskId;
};

ServerCommu::ServerCommu(DataCenter* dataCenter, QObject* parent, int keepAliveIntervalMs,
                         std::unique_ptr<ReconnectClock> chatLinkClock)
    : QObject(parent), m_d(std::make_unique<ServerCommuPrivate>(this, dataCenter, std::move(chatLinkClock)))
{
    // Sets the interval without starting the timer; keep-alives begin with startDanMuKeepLive().
    m_d->danmuKeepLiveTimer->setInterval(keepAliveIntervalMs);
    // Works together with tcp_setUnfinishedBytes in the dataArrived handler, which tells the link
    // how much of a frame is waiting for its rest.
    m_d->danmuTcpConnection->tcp_setMessageTimeout(protocol::tuning::kChatFrameTimeoutMs);
    connect(m_d->danmuKeepLiveTimer, &QTimer::timeout, this, &ServerCommu::on_danmuKeepLiveTimer_timeout);
}

// Defaulted here, where ServerCommuPrivate is a complete type, as the deletion through m_d
// requires.
ServerCommu::~ServerCommu() = default;

// To be called once. The connections are plain ones, so a second call would run each handler twice
// per signal: on connecting, the second run would undo the kDanMuLoginSent of the first and send
// another chat login.
void ServerCommu::init(ServerEvent* serverEvent)
{
    m_d->serverEvent = serverEvent;
    connect(m_d->danmuTcpConnection, &TcpConnection::dataArrived, this,
            &ServerCommu::on_danmuTcpConnection_dataArrived);
    connect(m_d->danmuTcpConnection, &QAbstractSocket::connected, this, &ServerCommu::on_danmuTcpConnection_connected);
    connect(m_d->danmuTcpConnection, &QAbstractSocket::disconnected, this,
            &ServerCommu::on_danmuTcpConnection_disconnected);
}

// --- Login --------------------------------------------------------------------

bool ServerCommu::canLogin() const
{
    // A pending login blocks a new one just as a finished one does, so a repeated click sends a
    // single request.
    return m_d->dataCenter->loginCache().loginState == LoginCache::kNotLoggedIn;
}

// Returns true when the login must not go out; the caller then stops. The refusal is published
// through the login cache, as no reply will come to report it.
bool ServerCommu::refuseLoginWithoutEndpoint(const char* kind)
{
    if (!getLiveServerHost().isEmpty() && getLiveServerPort() != 0)
        return false;
    logError("ServerCommu::reqLogin the %s login is not sent: config.ini names no usable live endpoint ([Url] "
             "url_livetavix) while [Test] on=1",
             kind);
    // A fresh cache has the state kNotLoggedIn, so canLogin() still allows another attempt.
    // Replacing the whole value also drops an earlier ticket and captcha.
    LoginCache refused;
    refused.errorCode = QLatin1String(LoginCache::kNoEndpointCode);
    m_d->dataCenter->setLoginCache(refused);
    return true;
}

// Starts from an empty cache, so the error code and captcha of an earlier attempt do not survive
// into this one. setLoginCache announces the change before the request is posted.
void ServerCommu::startLogin()
{
    LoginCache pending;
    pending.loginState = LoginCache::kPending;
    m_d->dataCenter->setLoginCache(pending);
}

void ServerCommu::reqLogin(const QString& loginName, const QString& password, const QString& captchaId,
                           const QString& captchaCode)
{
    const bool canSend = canLogin();
    logInfo("ServerCommu::reqLogin bCanSend = %d, passport = %s", canSend, loginName.toUtf8().constData());
    // The order of the two tests matters: refuseLoginWithoutEndpoint overwrites the login cache,
    // and run during a pending or finished login it would set that state back to not logged in.
    if (!canSend || refuseLoginWithoutEndpoint("password"))
        return;
    startLogin();
    protocol::NormalLoginReqPacket packet;
    packet.loginName = loginName;
    packet.password = password;
    packet.captchaId = captchaId;
    packet.captchaCode = captchaCode;
    const HttpRequestDelegate* sent =
        m_d->post(packet, new protocol::NormalLoginHttpRequestDelegate, &ServerEvent::S2C_NormalLoginResp);
    // The id is kept rather than the pointer, so nothing here depends on how long the delegate
    // lives. An empty id matches no request.
    m_d->pendingLoginTaskId = sent ? sent->taskId() : QString();
}

// Follows the same steps as the password login and shares its pending id, so whichever of the two
// was sent last is the one isPendingLoginRequest() recognises.
void ServerCommu::reqLogin(const QString& ticket)
{
    const bool canSend = canLogin();
    logInfo("ServerCommu::reqLogin bCanSend = %d", canSend);
    if (!canSend || refuseLoginWithoutEndpoint("ticket"))
        return;
    startLogin();
    protocol::TicketLoginReqPacket packet;
    packet.ticket = ticket;
    const HttpRequestDelegate* sent =
        m_d->post(packet, new protocol::TicketLoginHttpRequestDelegate, &ServerEvent::S2C_TicketLoginResp);
    m_d->pendingLoginTaskId = sent ? sent->taskId() : QString();
}

// Tells the reply of the current login from a late one: if login A is followed by login B, the
// stored id is B's and A's reply gives false. A null request or no stored id gives false too.
bool ServerCommu::isPendingLoginRequest(const HttpRequestDelegate* request) const
{
    const QString& pending = m_d->pendingLoginTaskId;
    return request && !pending.isEmpty() && request->taskId() == pending;
}

void ServerCommu::reqAccountNewVerifyCode()
{
    logInfo("ServerCommu::reqAccountNewVerifyCode");
    protocol::AccountVerifyCodeReqPacket packet;
    m_d->post(packet, new protocol::AccountVerifyCodeHttpRequestDelegate,
                   &ServerEvent::S2C_AccountVerifyCodeResp);
}

// --- Profile and version ------------------------------------------------------

void ServerCommu::reqVersionInfo()
{
    logInfo("ServerCommu::reqVersionInfo");
    protocol::VersionInfoReqPacket packet;
    m_d->post(packet, new protocol::VersionInfoHttpRequestDelegate, &ServerEvent::S2C_VersionInfoResp);
}

void ServerCommu::reqAnchorInfo(quint32 kxid)
{
    logInfo("ServerCommu::reqAnchorInfo kxid = %u", kxid);
    protocol::AnchorInfoReqPacket packet;
    packet.kxid = kxid;
    m_d->post(packet, new protocol::AnchorInfoHttpRequestDelegate, &ServerEvent::S2C_AnchorInfoResp);
}

// Sends the same packet as reqAnchorInfo, but the reply goes to another slot and a kxid of 0 is
// refused, where reqAnchorInfo sends it as it is.
void ServerCommu::reqUpdateAnchorInfo(quint32 kxid)
{
    if (kxid == 0) {
        logError("ServerCommu::reqUpdateAnchorInfo kxid = %u", kxid);
        return;
    }
    protocol::AnchorInfoReqPacket packet;
    packet.kxid = kxid;
    m_d->post(packet, new protocol::AnchorInfoHttpRequestDelegate, &ServerEvent::S2C_UpdateAnchorInfoResp);
}

// --- Keyword filter -------------------------------------------------------------

void ServerCommu::reqQueryKeyWordSwitch(quint32 roomId)
{
    protocol::QueryKeyWordSwitchReqPacket packet;
    packet.roomId = roomId;
    m_d->post(packet, new protocol::QueryKeyWordSwitchHttpRequestDelegate,
                   &ServerEvent::S2C_QueryKeyWordSwitchResp);
}

// The caller's taskId travels with the delegate, which the reply slot receives, so that an answer
// can be matched to the word it was asked for when several checks are under way.
void ServerCommu::reqVerifyKeyWord(quint32 kxid, const QString& keyword, const QString& taskId)
{
    protocol::VerifyKeyWordReqPacket packet;
    packet.kxid = kxid;
    packet.keyword = keyword;
    m_d->post(packet, new protocol::VerifyKeyWordHttpRequestDelegate, &ServerEvent::S2C_VerifyKeyWordResp,
                   taskId);
}

void ServerCommu::reqSwitchKeyWord(quint32 roomId, bool on)
{
    protocol::SwitchKeyWordReqPacket packet;
    packet.roomId = roomId;
    packet.status = on ? kSwitchOn : kSwitchOff;
    m_d->post(packet, new protocol::SwitchKeyWordHttpRequestDelegate, &ServerEvent::S2C_SwitchKeyWordResp);
}

void ServerCommu::reqQueryKeyWordList(quint32 roomId)
{
    protocol::QueryKeyWordListReqPacket packet;
    packet.roomId = roomId;
    m_d->post(packet, new protocol::QueryKeyWordListHttpRequestDelegate,
                   &ServerEvent::S2C_QueryKeyWordListResp);
}

// Only sends the list; the copy in DataCenter is not touched here.
void ServerCommu::reqKeyWordListSetting(quint32 roomId, const QStringList& keywords)
{
    protocol::KeyWordListSettingReqPacket packet;
    packet.roomId = roomId;
    packet.keywords = keywords;
    m_d->post(packet, new protocol::KeyWordListSettingHttpRequestDelegate,
                   &ServerEvent::S2C_KeyWordListSettingResp);
}

// --- Live control ---------------------------------------------------------------

void ServerCommu::reqStoptLiveBeforeStartLive(quint32 kxid)
{
    // Has the same status as reqStopLive, 0. The separate slot keeps the answer to this preparing
    // stop apart from that of a real one.
    m_d->switchLive("reqStoptLiveBeforeStartLive", kxid, kSwitchOff,
                         &ServerEvent::S2C_StopLiveBeforeStartLiveResp);
}

void ServerCommu::reqStartLive(quint32 kxid)
{
    m_d->switchLive("reqStartLive", kxid, kSwitchOn, &ServerEvent::S2C_StartLiveResp);
}

void ServerCommu::reqStopLive(quint32 kxid)
{
    m_d->switchLive("reqStopLive", kxid, kSwitchOff, &ServerEvent::S2C_StopLiveResp);
}

void ServerCommu::reqStreamInfo(quint32 kxid)
{
    logInfo("ServerCommu::reqStreamInfo kxid = %u", kxid);
    protocol::QueryStreamInfoReqPacket packet;
    packet.kxid = kxid;
    m_d->post(packet, new protocol::QueryStreamInfoHttpRequestDelegate, &ServerEvent::S2C_QueryStreamInfoResp);
}

void ServerCommu::reqSetLiveInfo(quint32 roomId, const QString& title, quint32 gameId)
{
    // The temporary made by toUtf8() lives until the end of the full call, which is long enough
    // for the %s argument.
    logInfo("ServerCommu::reqSetLiveInfo roomId = %u, title = %s, gameId = %u", roomId, title.toUtf8().constData(),
            gameId);
    protocol::LiveInfoReqPacket packet;
    packet.roomId = roomId;
    packet.title = title;
    packet.gameId = gameId;
    m_d->post(packet, new protocol::LiveInfoHttpRequestDelegate, &ServerEvent::S2C_SetLiveInfoResp);
}

// --- Lists ----------------------------------------------------------------------

void ServerCommu::reqGameList(quint32 offset, quint32 size)
{
    // Offset 0 means a new list. The reset leaves one entry, "others", and by that ListPager knows
    // a first page: with one leading entry, 1 <= 1 starts its counts anew. A later offset must
    // leave the list alone, since its page is appended.
    if (offset == 0)
        m_d->dataCenter->resetGameList();
    protocol::GameListReqPacket packet;
    packet.offset = offset;
    packet.size = size;
    m_d->post(packet, new protocol::GameListHttpRequestDelegate, &ServerEvent::S2C_GameListResp);
}

void ServerCommu::reqGameList() { reqGameList(0, session::tuning::kListPageSize); }

void ServerCommu::reqBanList(quint32 roomId, quint32 anchorKxid, quint32 offset, quint32 size)
{
    // As with the games, offset 0 starts over, but this list has no leading entry: it becomes
    // empty, and a pager with leading 0 sees 0 <= 0 as the first page.
    if (offset == 0)
        m_d->dataCenter->clearBanList();
    protocol::BanListReqPacket packet;
    packet.roomId = roomId;
    packet.anchorKxid = anchorKxid;
    packet.offset = offset;
    packet.size = size;
    m_d->post(packet, new protocol::BanListHttpRequestDelegate, &ServerEvent::S2C_BanListResp);
}

// Asks for the first page and therefore also empties the stored list.
void ServerCommu::reqBanList(quint32 roomId, quint32 anchorKxid)
{
    reqBanList(roomId, anchorKxid, 0, session::tuning::kListPageSize);
}

void ServerCommu::reqBanStatus(quint32 roomId, quint32 anchorKxid, quint32 kxid)
{
    logInfo("ServerCommu::reqBanStatus roomId = %u, kXid = %u", roomId, kxid);
    m_d->banRequest<protocol::BanStatusReqPacket, protocol::BanStatusHttpRequestDelegate>(
        roomId, anchorKxid, kxid, &ServerEvent::S2C_ReqBanStatusResp);
}

// Does not change the stored ban list; the outcome is known only when the reply reaches its slot.
void ServerCommu::reqSetBan(quint32 roomId, quint32 anchorKxid, quint32 kxid)
{
    logInfo("ServerCommu::reqSetBan roomId = %u, kXid = %u", roomId, kxid);
    m_d->banRequest<protocol::SetBanReqPacket, protocol::SetBanHttpRequestDelegate>(roomId, anchorKxid, kxid,
                                                                                       &ServerEvent::S2C_SetBanResp);
}

void ServerCommu::reqCancelBan(quint32 roomId, quint32 anchorKxid, quint32 kxid)
{
    logInfo("ServerCommu::reqCancelBan roomId = %u, kXid = %u", roomId, kxid);
    m_d->banRequest<protocol::CancelBanReqPacket, protocol::CancelBanHttpRequestDelegate>(
        roomId, anchorKxid, kxid, &ServerEvent::S2C_CancelBanResp);
}

void ServerCommu::reqGiftInfoList()
{
    logInfo("ServerCommu::reqGiftInfoList");
    protocol::GiftListReqPacket packet;
    m_d->post(packet, new protocol::GiftListHttpRequestDelegate, &ServerEvent::S2C_GiftListResp);
}

void ServerCommu::reqGiftVersionFlag()
{
    logInfo("ServerCommu::reqGiftVersionFlag");
    protocol::GiftVersionReqPacket packet;
    m_d->post(packet, new protocol::GiftVersionHttpRequestDelegate, &ServerEvent::S2C_GiftVersionFlagResp);
}

// --- Chat -----------------------------------------------------------------------

void ServerCommu::connectToDanmuServer()
{
    logInfo("ServerCommu::connectToDanmuServer");
    const QString host = getDanmuServerHost();
    const unsigned int port = getDanmuServerPort();
    if (host.isEmpty() || port == 0) {
        logError("ServerCommu::connectToDanmuServer config.ini names no usable chat endpoint ([Url] url_chattavix) "
                 "while [Test] on=1: no chat connection is made");
        return;
    }
    // No chat login is sent here. on_danmuTcpConnection_connected does that, and so covers the
    // first connection and later reconnections alike.
    m_d->danmuTcpConnection->tcp_connect(host, port);
}

// Tells whether a chat message other than the login may be sent. The state kDanMuLoginSent is
// enough, so this is true before the login has been answered. The socket itself is not looked at.
bool ServerCommu::enableSend() const
{
    const UserInfo user = m_d->dataCenter->userInfo();
    return user.uid != 0 && user.isAnchor && user.roomId != 0
           && m_d->dataCenter->danMuLoginState() != DataCenter::kDanMuNotLoggedIn;
}

// Fills the fields common to all chat messages and leaves msgType and content to the caller. The
// room goes in twice, as a number and as text: room 1234 gives roomId 1234 and liveId "1234".
void ServerCommu::fillDanMuMessageBody(protocol::DanMuMessageBody& body) const
{
    const UserInfo user = m_d->dataCenter->userInfo();
    body.roomId = static_cast<quint32>(user.roomId);
    body.liveId = QString::number(user.roomId);
    body.uid = user.uid;
    body.nickname = user.nickname;
    body.userType = kChatUserType;
}

// Marshals the body at this point, so it has to be filled completely before the call. The senders
// here pass no header and get the default one.
void ServerCommu::sendDanMuMessage(protocol::DanMuMessageBody& body, const DanMuHeader* header)
{
    const DanMuHeader defaultHeader;
    m_d->danmuTcpConnection->tcp_send(protocol::makeDanMuFrame(header ? *header : defaultHeader, body.marshal()));
}

void ServerCommu::reqDanMuLogin()
{
    const UserInfo user = m_d->dataCenter->userInfo();
    logInfo("ServerCommu::reqDanMuLogin kxid = %u, is_anchor = %d, room_id = %d", user.uid, user.isAnchor,
            user.roomId);
    // The state test is the reverse of enableSend(): once a login is out, another is held back
    // until the state returns to kDanMuNotLoggedIn, which the connected and disconnected handlers
    // bring about.
    if (user.uid == 0 || !user.isAnchor || user.roomId == 0
        || m_d->dataCenter->danMuLoginState() != DataCenter::kDanMuNotLoggedIn)
        return;
    m_d->dataCenter->setDanMuLoginState(DataCenter::kDanMuLoginSent);
    // enableSend() already lets messages through in the state just set, so a running timer could
    // put a keep-alive between the login and its answer.
    stopDanMuKeepLive();
    protocol::DanMuMessageBody body;
    body.msgType = protocol::DanMuLogin;
    fillDanMuMessageBody(body);
    sendDanMuMessage(body);
}

void ServerCommu::reqDanMuLogout()
{
    const bool canSend = enableSend();
    const bool loggedIn = m_d->dataCenter->isDanMuLogined();
    logInfo("ServerCommu::reqDanMuLogout enableSend = %d, bLogined = %d", canSend, loggedIn);
    // enableSend() alone would also pass a login that is still unanswered; a logout is sent only
    // for one that was accepted.
    if (!canSend || !loggedIn)
        return;
    // Stopped first, so that no keep-alive follows the logout. The login state is left as it is;
    // the disconnected handler resets it.
    stopDanMuKeepLive();
    protocol::DanMuMessageBody body;
    body.msgType = protocol::DanMuLogout;
    fillDanMuMessageBody(body);
    sendDanMuMessage(body);
}

// Called on each tick of the timer. A tick that may not send is skipped, and the timer runs on.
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

// A message that may not be sent now is dropped, not queued, and the caller is not told.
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

// Counts the interval afresh: with 30000 ms, a call 20 s after the previous start moves the next
// keep-alive from second 30 to second 50. The timer then repeats until stopDanMuKeepLive().
void ServerCommu::startDanMuKeepLive()
{
    logInfo("ServerCommu::startDanMuKeepLive");
    stopDanMuKeepLive();
    m_d->danmuKeepLiveTimer->start();
}

void ServerCommu::stopDanMuKeepLive()
{
    logInfo("ServerCommu::stopDanMuKeepLive");
    QTimer* timer = m_d->danmuKeepLiveTimer;
    if (timer->isActive())
        timer->stop();
}

// Gives the logout frame just written a limited time to leave before the link is closed. It blocks
// the calling thread, for about kDanMuLogoutFlushMs at most.
void ServerCommu::flushDanMuConnection()
{
    TcpConnection* link = m_d->danmuTcpConnection;
    QElapsedTimer clock;
    clock.start();
    link->flush();
    // A link that drops during the wait ends the loop, as its remaining bytes can no longer go
    // out.
    while (link->bytesToWrite() > 0 && link->state() == QAbstractSocket::ConnectedState) {
        // One clock covers all passes: of a budget of, say, 300 ms, a first wait of 120 ms leaves
        // 180 ms for the next.
        const qint64 leftMs = session::tuning::kDanMuLogoutFlushMs - clock.elapsed();
        // The budget is tested before the wait because Qt takes a timeout of -1 as no limit at
        // all.
        if (leftMs <= 0 || !link->waitForBytesWritten(static_cast<int>(leftMs)))
            break;
    }
    // Asked again because the loop also ends on a timeout or a lost link. A count of 0 means the
    // system has taken the bytes, not that the server has received them.
    if (link->bytesToWrite() > 0)
        logWarning("ServerCommu::disconnectDanmuServer %lld bytes were not sent before the close",
                   static_cast<long long>(link->bytesToWrite()));
}

// The order is logout, flush, close: the logout needs the link, and the flush has to come after
// the frame is queued. Without an accepted chat login the first step sends nothing and the rest
// still runs.
void ServerCommu::disconnectDanmuServer()
{
    reqDanMuLogout();
    const bool connected = m_d->danmuTcpConnection->tcp_isConnected();
    logInfo("ServerCommu::disconnectDanmuServer reconnect = %d, isDanmuTcpConnected = %d", 0, connected);
    if (connected)
        flushDanMuConnection();
    // Also when the link is down: a reconnection after shutdown would log
    // in to the chat again.
    m_d->danmuTcpConnection->tcp_disconnect(true);
}

// The link stays the property of this object; callers must not delete it.
TcpConnection* ServerCommu::danmuConnection() const { return m_d->danmuTcpConnection; }

// A chunk need not end where a frame ends. ServerEvent keeps the unfinished rest for the next call
// and returns false when the stream can no longer be followed.
void ServerCommu::on_danmuTcpConnection_dataArrived(QByteArray data)
{
    if (!m_d->serverEvent)
        return;
    if (m_d->serverEvent->parseDanMuData(data)) {
        // The link times the frame it has begun, if any.
        m_d->danmuTcpConnection->tcp_setUnfinishedBytes(m_d->serverEvent->unfinishedDanMuBytes());
        return;
    }
    // The stream is out of step: start over on a new connection.
    logError("ServerCommu::on_danmuTcpConnection_dataArrived the chat stream is out of step, reconnecting");
    // The argument false lets the link connect again, unlike the true of disconnectDanmuServer().
    // The parser is emptied by the handlers of the disconnect and of the new connection.
    m_d->danmuTcpConnection->tcp_disconnect(false);
}

void ServerCommu::on_danmuTcpConnection_connected()
{
    logInfo("ServerCommu::on_danmuTcpConnection_connected");
    // Bytes left from the previous link would otherwise be read as the start of the new stream.
    if (m_d->serverEvent)
        m_d->serverEvent->resetDanMuData();
    // Has to come before reqDanMuLogin(), which returns at once unless the state is
    // kDanMuNotLoggedIn. If the uid or room is still 0, no login is sent, and this handler does
    // not try again.
    m_d->dataCenter->setDanMuLoginState(DataCenter::kDanMuNotLoggedIn);
    reqDanMuLogin();
}

void ServerCommu::on_danmuTcpConnection_disconnected()
{
    logInfo("ServerCommu::on_danmuTcpConnection_disconnected");
    if (m_d->serverEvent)
        m_d->serverEvent->resetDanMuData();
    // Makes enableSend() false, so a keep-alive tick or chat message that comes while the link is
    // down is not written to it.
    m_d->dataCenter->setDanMuLoginState(DataCenter::kDanMuNotLoggedIn);
}

void ServerCommu::on_danmuKeepLiveTimer_timeout() { reqDanMuKeepAlive(); }
