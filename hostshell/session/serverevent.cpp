/*
 * Turns what the platform sends, HTTP replies and chat bytes, into DataCenter updates, signals and
 * follow-up requests. An HTTP reply goes through readReply() into a packet local to its slot;
 * where a slot both stores and signals, it stores first, so a receiver that reads DataCenter finds
 * the new values. Chat bytes go through the frame reader to dispatchDanMuMessage(), which looks up
 * a member function in the handler table. initDanMuHandlers() has to run before the first chat
 * bytes, or chat lines, counts and gifts are dropped without a log line. What must last from one
 * reply to the next (pagers, frame buffer, chat logs, anchor retry) sits in ServerEventPrivate.
 */
#include "serverevent.h"

#include "datacenter.h"
#include "listpager.h"
#include "retrybackoff.h"
#include "servercommu.h"

#include "accountverifycodepackets.h"
#include "anchorinfopackets.h"
#include "banlistpackets.h"
#include "banstatuspackets.h"
#include "cancelbanpackets.h"
#include "danmufaultlog.h"
#include "danmuframereader.h"
#include "danmutrafficlog.h"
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

#include "httprequestdelegate.h"
#include "versioninfo.h"

#include "logger.h"
#include "logredaction.h"

#include <QMap>
#include <QTimer>
#include <QUrl>

namespace {

// Logins the platform accepts: "20000", and for a ticket also "20002".
constexpr const char* kLoginSuccess = "20000";
// Taken by S2C_TicketLoginResp only: a password login answered with "20002" is stored as not
// logged in.
constexpr const char* kTicketLoginSuccess = "20002";
// Compared with the whole text of the reply's force field: "1" makes the update a forced one,
// another text such as "0" leaves it optional, and an empty one means there is no offer at all.
constexpr const char* kForcedUpdate = "1";

// Returns by value, so the c_str() a caller takes from it is valid only until the end of that log
// statement. Keep the call inside the statement.
std::string forLog(const QString& url) { return redactUrl(url.toStdString()); }

// Reads a reply into its packet. A failed transfer is logged with the
// reason the request carries, a body that cannot be read with its own; the
// packet then holds code 1001 and its defaults, which every slot takes as a
// failure. The body of a failed transfer is never read, however sound the
// bytes that came look: a reply cut short may still parse.
void readReply(protocol::HttpPacketBase& packet, const HttpRequestDelegate* request, bool transferred,
               const QByteArray& data, const char* slot)
{
    if (!transferred) {
        // The empty body gives every packet its defaults, as any unreadable one does.
        (void)packet.unmarshal(QByteArray());
        // The request may be null here; the log line then says "no reason given" with status 0.
        const QString reason = request ? request->errorText() : QString();
        logWarning("ServerEvent::%s the transfer failed: %s, http_status = %d, %lld bytes that came are not read",
                   slot, reason.isEmpty() ? "no reason given" : reason.toUtf8().constData(),
                   request ? request->httpStatus() : 0, static_cast<long long>(data.size()));
        return;
    }
    // Only an unreadable body is logged here. A refusal by the platform is a readable reply, and
    // the slot finds it through isSuccess().
    const protocol::ReplyRead read = packet.unmarshal(data);
    if (!read.isRead()) {
        logWarning("ServerEvent::%s the reply cannot be read: %s (%lld bytes)", slot, read.reason(),
                   static_cast<long long>(data.size()));
    }
}

// An installer is taken only from the platform itself: plain or TLS HTTP on
// the live API's host. Anything else would let a forged reply choose what
// the start-up gate offers to install.
bool isPlatformDownloadUrl(const QString& text)
{
    // StrictMode refuses malformed text, where QUrl's default mode would repair it; the host
    // checked below is then the one the text really names.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // The host alone is not enough: this keeps out other schemes, such as ftp, that name the same
    // host.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    // An empty host setting refuses every URL. Without that test a URL that has no host would
    // compare equal to it. The names must match in full, so a subdomain of the platform's host is
    // refused too.
    const QString host = getLiveServerHost();
    return !host.isEmpty() && url.host().compare(host, Qt::CaseInsensitive) == 0;
}

// The ids by which the pagers tell a new entry from one the list already holds; both functions are
// handed to the pagers as pointers.
quint32 gameIdOf(const GameInfo& game) { return game.gameId; }
quint32 bannedKxidOf(const BanInfo& ban) { return ban.kxid; }

// What a page dropped, and why a paged list ends where it does.
template <typename Entry>
void logPage(const char* slot, const TakenPage<Entry>& page, quint32 claimedTotal)
{
    // Reported for every step, since a page may repeat entries and still bring new ones.
    if (page.repeated > 0)
        logWarning("ServerEvent::%s %d entries already in the list are dropped", slot, page.repeated);
    // There is no default label, so a compiler that checks enum switches can point out a step
    // added later. The claimed total is the platform's own figure and is only logged here.
    switch (page.step) {
    case PagingStep::Complete:
        logInfo("ServerEvent::%s count = %u", slot, page.count);
        break;
    case PagingStep::EntryBound:
        logWarning("ServerEvent::%s the list keeps at most %d entries (%d more dropped, total = %u): paging stops",
                   slot, session::tuning::kMaxListEntries, page.overBound, claimedTotal);
        break;
    case PagingStep::NothingNew:
        logWarning("ServerEvent::%s a page added nothing new at count = %u of total = %u: paging stops", slot,
                   page.count, claimedTotal);
        break;
    case PagingStep::PageBound:
        logWarning("ServerEvent::%s %d pages were taken, the most asked for, at count = %u of total = %u: paging "
                   "stops",
                   slot, session::tuning::kMaxListPages, page.count, claimedTotal);
        break;
    // Silent, because the list is not finished: the calling slot sends the next request itself.
    case PagingStep::AskNext:
        break;
    }
}

} // namespace

// The state that outlives a single reply. Both timers are children of the owning ServerEvent, so
// Qt deletes them and the raw pointers here must not be deleted. DataCenter and ServerCommu are
// borrowed and have to live as long as replies or chat bytes can arrive.
class ServerEventPrivate {
public:
    ServerEventPrivate(ServerEvent* owner, DataCenter* dataCenter, ServerCommu* serverCommu, int retryFirstMs,
                       int retryMaxMs)
        : dataCenter(dataCenter), serverCommu(serverCommu), danMuTrafficTimer(new QTimer(owner)),
          anchorRetry(retryFirstMs, retryMaxMs), anchorRetryTimer(new QTimer(owner))
    {
        // Single shot, because the wait differs each time. A repeating timer would also send the
        // next anchor request without waiting for the outcome of the last one.
        anchorRetryTimer->setSingleShot(true);
        danMuTrafficTimer->setSingleShot(true);
    }

    // Writes the count of the chat lines not logged once their interval is
    // over, also when no line follows them. Called for every line a flood
    // leaves unwritten: a running timer ends it before any clock is read.
    void scheduleTrafficCount()
    {
        if (danMuTrafficTimer->isActive())
            return;
        // A negative answer means there is nothing to wait for, and the timer stays off. Zero is a
        // valid wait: the timer then fires on the next turn of the event loop.
        const int64_t dueMs = danMuTraffic.msUntilDue();
        if (dueMs >= 0)
            danMuTrafficTimer->start(static_cast<int>(dueMs));
    }

    DataCenter* dataCenter;
    ServerCommu* serverCommu;
    // The game list starts with the store's own {0, "others"}.
    ListPager<GameInfo> gamePager{gameIdOf, 1};
    // The ban list has no entry of its own to begin with, hence 0 where the game pager has 1.
    ListPager<BanInfo> banPager{bannedKxidOf, 0};
    // Keyed by message type. QMap::value() gives a null member pointer for a type that is not in
    // the table, which the dispatcher takes as "ignore".
    QMap<int, void (ServerEvent::*)(const protocol::DanMuMessageBody&)> danMuHandlers;
    // Keeps the tail of a read until the rest arrives, so reads must be handed over in order, and
    // bytes of one connection must be forgotten before those of the next.
    protocol::DanMuFrameReader danMuFrames;
    protocol::DanMuFaultLog danMuFaults;
    protocol::DanMuTrafficLog danMuTraffic;
    QTimer* danMuTrafficTimer;
    // The anchor information is asked again until one reply gets through.
    bool anchorInfoKnown = false;
    // Grows with each delay taken and goes back to the first one on reset(). With a first delay of
    // 1000 and a maximum of 4000, for example, the waits are 1000, 2000, 4000, 4000 ms.
    RetryBackoff anchorRetry;
    QTimer* anchorRetryTimer;
};

// The private part is built in the initializer list, after the QObject base, so `this` can already
// serve as the timers' parent and both timers exist when the body connects them.
ServerEvent::ServerEvent(DataCenter* dataCenter, ServerCommu* serverCommu, QObject* parent, int anchorRetryFirstMs,
                         int anchorRetryMaxMs)
    : QObject(parent),
      m_d(std::make_unique<ServerEventPrivate>(this, dataCenter, serverCommu, anchorRetryFirstMs, anchorRetryMaxMs))
{
    // The conditions are tested again when the timer fires, not only when it is started: by then
    // another reply may have got through or the user may be gone. The uid is read at that moment
    // too, so the request is for the present user.
    connect(m_d->anchorRetryTimer, &QTimer::timeout, this, [this] {
        const quint32 uid = m_d->dataCenter->userInfo().uid;
        if (!m_d->anchorInfoKnown && uid != 0)
            m_d->serverCommu->reqAnchorInfo(uid);
    });
    // A QTimer is coarse by default and may fire slightly early. The log then does not count its
    // interval as over, and the timer is started again for what is left.
    connect(m_d->danMuTrafficTimer, &QTimer::timeout, this, [this] {
        if (!m_d->danMuTraffic.flushIfDue())
            m_d->scheduleTrafficCount();
    });
}

// Defined here and not in the header because unique_ptr needs the complete ServerEventPrivate to
// delete it.
ServerEvent::~ServerEvent() = default;

// --- Version --------------------------------------------------------------------

void ServerEvent::S2C_VersionInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    // An empty reply is the platform's answer that there is nothing new; a
    // lost one is not.
    if (bSucc && data.isEmpty()) {
        // This case has to be handled before readReply(), which would log an empty body as
        // unreadable and leave a failure code in the packet.
        logInfo("ServerEvent::S2C_VersionInfoResp there is no new version");
        return;
    }
    protocol::VersionInfoRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_VersionInfoResp error_code = %u, versionCode = %s,  downloadUrl = %s, force = %s",
            packet.code(), packet.versionCode.toUtf8().constData(), forLog(packet.downloadUrl).c_str(),
            packet.force.toUtf8().constData());
    if (!packet.isSuccess()) {
        logWarning("ServerEvent::S2C_VersionInfoResp the version request failed: error_code = %u", packet.code());
        return;
    }
    // An offer needs all four fields. A successful reply that lacks one is taken as "nothing new",
    // not as a failure.
    if (packet.versionCode.isEmpty() || packet.downloadUrl.isEmpty() || packet.description.isEmpty()
        || packet.force.isEmpty()) {
        logInfo("ServerEvent::S2C_VersionInfoResp there is no new version");
        return;
    }
    // Tested before anything is saved, so a dropped offer leaves the stored version information as
    // it was.
    if (!isPlatformDownloadUrl(packet.downloadUrl)) {
        logError("ServerEvent::S2C_VersionInfoResp downloadUrl = %s is not on the platform's host %s: the offer is "
                 "dropped",
                 forLog(packet.downloadUrl).c_str(), getLiveServerHost().toUtf8().constData());
        return;
    }
    // Starts from the current information, so the fields this reply does not bring keep their
    // values.
    VersionInfo info = currentVersionInfo();
    info.new_version_code = packet.versionCode;
    info.new_version_url = packet.downloadUrl;
    info.new_version_description = packet.description;
    info.new_version_force = packet.force == QLatin1String(kForcedUpdate);
    saveVersionInfo(info);
}

// --- Anchor ---------------------------------------------------------------------

void ServerEvent::S2C_AnchorInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::AnchorInfoRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    // The failure path leaves the stored user alone, sends no signal and only arranges the next
    // attempt.
    if (!packet.isSuccess()) {
        logError("ServerEvent::S2C_AnchorInfoResp error_code = %u", packet.code());
        retryAnchorInfoLater();
        return;
    }
    // Ends the retry cycle: the flag stops new waits, the timer drops one that is already running,
    // and the backoff returns to its first delay.
    m_d->anchorInfoKnown = true;
    m_d->anchorRetryTimer->stop();
    m_d->anchorRetry.reset();

    // A copy of the stored user is changed, not a fresh one, because uid and gender come from the
    // login and are not part of this reply.
    UserInfo user = m_d->dataCenter->userInfo();
    user.roomId = packet.roomId;
    // Having a room is what makes the user an anchor: room 0 gives false, and no chat connection
    // is made below.
    user.isAnchor = packet.roomId > 0;
    user.nickname = packet.userName;
    user.avatar = packet.avatar;
    user.fans = packet.fans;
    logInfo("ServerEvent::S2C_AnchorInfoResp is_anchor = %d, room_id = %d, nick_name = %s, subscriber_count = %d",
            user.isAnchor, user.roomId, user.nickname.toUtf8().constData(), user.fans);
    // Stored before the chat connection is asked for, since chat frames carry the room, the uid
    // and the nickname.
    m_d->dataCenter->setUserInfo(user);
    // Asking again does no harm when a second reply gets through: ServerCommu ignores the call
    // while a connection exists or is being made.
    if (user.isAnchor)
        m_d->serverCommu->connectToDanmuServer();
    Q_EMIT sigAnchorInfoResp();
}

void ServerEvent::retryAnchorInfoLater()
{
    // No wait is started when an earlier reply got through, when one is already running (two
    // failures must not lead to two requests), or when there is no uid to ask for.
    if (m_d->anchorInfoKnown || m_d->anchorRetryTimer->isActive() || m_d->dataCenter->userInfo().uid == 0)
        return;
    // Taking a delay also moves the backoff on, so it is done only after the checks above, when a
    // wait is really going to start.
    const int delayMs = m_d->anchorRetry.takeDelayMs();
    logWarning("ServerEvent::retryAnchorInfoLater the anchor information is asked again in %d ms", delayMs);
    m_d->anchorRetryTimer->start(delayMs);
}

void ServerEvent::S2C_UpdateAnchorInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::AnchorInfoRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    // A failed refresh is dropped without a retry or a signal; the values already stored stay in
    // use.
    if (!packet.isSuccess())
        return;
    UserInfo user = m_d->dataCenter->userInfo();
    // Only a reply for the stored room is applied. If the store still has room 0 and the reply
    // names room 55, it is dropped: a change of room also decides isAnchor and the chat
    // connection, which S2C_AnchorInfoResp looks after.
    if (user.roomId != packet.roomId) {
        logError("ServerEvent::S2C_UpdateAnchorInfoResp anchor info not match, o_room_id = %d, n_room_id = %d",
                 user.roomId, packet.roomId);
        return;
    }
    user.nickname = packet.userName;
    user.avatar = packet.avatar;
    user.fans = packet.fans;
    m_d->dataCenter->setUserInfo(user);
    Q_EMIT sigUpdateAnchorInfoResp();
}

// --- Keyword filter -------------------------------------------------------------

void ServerEvent::S2C_QueryKeyWordSwitchResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::QueryKeyWordSwitchRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    if (!packet.isSuccess())
        return;
    m_d->dataCenter->setKeyWordSwitchOn(packet.result);
    Q_EMIT sigQueryKeyWordSwitchResp();
}

// The reply only says whether the new list was accepted. The stored list is not touched here: it
// is asked for again, so DataCenter ends up with what the platform holds. Until
// sigQueryKeyWordListResp, a receiver of the signal below still reads the old list.
void ServerEvent::S2C_KeyWordListSettingResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::KeyWordListSettingRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_KeyWordListSettingResp error_code = %u", packet.code());
    Q_EMIT sigKeyWordListSettingResp(packet.isSuccess());
    if (packet.isSuccess())
        m_d->serverCommu->reqQueryKeyWordList(static_cast<quint32>(m_d->dataCenter->userInfo().roomId));
}

void ServerEvent::S2C_VerifyKeyWordResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::VerifyKeyWordRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    // The task id comes from the request, not from the reply's body, so it is there for a failed
    // transfer as well and the waiting party can be told which check has ended.
    const QString taskId = reqDelegate ? reqDelegate->taskId() : QString();
    if (!packet.isSuccess()) {
        Q_EMIT sigVerifyKeyWordFailed(taskId);
        return;
    }
    // A result of false is still an answer by the platform about the word, which is why it goes
    // out here and not through the failure signal.
    Q_EMIT sigVerifyKeyWordResp(packet.result, taskId);
}

// The signal tells whether the command was accepted, not which way the switch now stands. That
// state is stored only when the query sent below is answered.
void ServerEvent::S2C_SwitchKeyWordResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::SwitchKeyWordRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    Q_EMIT sigSwitchKeyWordResp(packet.isSuccess());
    if (packet.isSuccess())
        m_d->serverCommu->reqQueryKeyWordSwitch(static_cast<quint32>(m_d->dataCenter->userInfo().roomId));
}

void ServerEvent::S2C_QueryKeyWordListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::QueryKeyWordListRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    // On failure the old list stays in the store and no signal is sent.
    if (!packet.isSuccess())
        return;
    m_d->dataCenter->setKeyWordList(packet.keywords);
    Q_EMIT sigQueryKeyWordListResp();
}

// --- Live control ---------------------------------------------------------------

void ServerEvent::S2C_StopLiveBeforeStartLiveResp(HttpRequestDelegate* reqDelegate, bool bSucc,
                                                  const QByteArray& data)
{
    // The stop-before-start, start and stop replies share this packet type; only the start reply
    // uses its push URL and push code.
    protocol::SwitchLiveRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_StopLiveBeforeStartLiveResp error_code = %u", packet.code());
    Q_EMIT sigStopLiveBeforeStartLive(packet.isSuccess());
}

void ServerEvent::S2C_StartLiveResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::SwitchLiveRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_StartLiveResp error_code = %u", packet.code());
    // The code goes out as text for the receiver to show or compare: a lost or unreadable reply
    // gives "1001". The push URL and code are passed on but kept out of the log line above.
    Q_EMIT sigStartLive(packet.isSuccess(), QString::number(packet.code()), packet.pushUrl, packet.pushCode);
}

void ServerEvent::S2C_StopLiveResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::SwitchLiveRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_StopLiveResp error_code = %u", packet.code());
    Q_EMIT sigStopLive(packet.isSuccess());
}

void ServerEvent::S2C_QueryStreamInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::QueryStreamInfoRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_QueryStreamInfoResp error_code = %u", packet.code());
    // After a failure the URL and code are just the packet's defaults, so receivers have to test
    // the first argument before using them.
    Q_EMIT sigQueryStreamInfoResp(packet.isSuccess(), packet.pushUrl, packet.pushCode);
}

void ServerEvent::S2C_SetLiveInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::LiveInfoRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_SetLiveInfoResp error_code = %u", packet.code());
    Q_EMIT sigSetLiveInfoResp(packet.isSuccess());
}

// --- Lists ----------------------------------------------------------------------

void ServerEvent::S2C_GameListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::GameListRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    // A failed page ends the paging: nothing more is asked for, and the pages taken before stay in
    // the store.
    if (!packet.isSuccess())
        return;
    // The page is compared with the list as stored, so take() must run before its new entries are
    // appended; afterwards each of them would look like a repeat.
    const TakenPage<GameInfo> page = m_d->gamePager.take(m_d->dataCenter->gameList(), packet.list, packet.total);
    for (const GameInfo& game : page.fresh)
        m_d->dataCenter->appendGameInfo(game);
    // Sent for every page that is read, so receivers can show the list while it grows. The ban
    // list signals once, after its last page.
    Q_EMIT sigGameListResp();
    logPage(__func__, page, packet.total);
    if (page.step == PagingStep::AskNext)
        m_d->serverCommu->reqGameList(page.nextOffset, session::tuning::kListPageSize);
}

void ServerEvent::S2C_BanListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::BanListRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    if (!packet.isSuccess())
        return;
    const TakenPage<BanInfo> page = m_d->banPager.take(m_d->dataCenter->banList(), packet.list, packet.total);
    for (const BanInfo& ban : page.fresh)
        m_d->dataCenter->appendBanInfo(ban);
    logPage(__func__, page, packet.total);
    // More pages are to come, so the slot returns before the signal. Room and uid are read from
    // the store for each request, and the next offset is the pager's.
    if (page.step == PagingStep::AskNext) {
        logInfo("ServerEvent::S2C_BanListResp count = %u", page.count);
        const UserInfo user = m_d->dataCenter->userInfo();
        m_d->serverCommu->reqBanList(static_cast<quint32>(user.roomId), user.uid, page.nextOffset,
                                   session::tuning::kListPageSize);
        return;
    }
    Q_EMIT sigBanListResp();
}

// --- Login ----------------------------------------------------------------------

bool ServerEvent::isPendingLoginReply(const HttpRequestDelegate* reqDelegate, const char* slot) const
{
    // Catches a reply that arrives after its login timed out, when no new attempt has been made.
    if (!m_d->dataCenter->isLogining()) {
        logInfo("ServerEvent::%s no login is pending: the reply is dropped", slot);
        return false;
    }
    // The state alone is not enough: if login A times out, login B is sent and A's reply then
    // arrives, a login is pending but it is B. Only the identity of the request tells them apart.
    if (!m_d->serverCommu->isPendingLoginRequest(reqDelegate)) {
        logWarning("ServerEvent::%s the reply answers an earlier login: dropped", slot);
        return false;
    }
    return true;
}

void ServerEvent::S2C_NormalLoginResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    if (!isPendingLoginReply(reqDelegate, "S2C_NormalLoginResp"))
        return;
    protocol::NormalLoginRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    // A fresh user, not a copy of the stored one: the room, the avatar and the fans of whoever was
    // logged in before must not carry over.
    UserInfo user;
    user.uid = packet.uid;
    user.nickname = packet.nickname;
    LoginCache cache;
    // A login is judged by its status text, not by isSuccess(). Either outcome replaces the
    // pending state, so a second reply to the same request finds no login pending.
    cache.loginState = packet.status == QLatin1String(kLoginSuccess) ? LoginCache::kLoggedIn : LoginCache::kNotLoggedIn;
    cache.permitType = static_cast<int>(packet.permitType);
    cache.errorCode = packet.status;
    cache.serviceTicket = packet.serviceTicket;
    cache.captchaId = packet.captchaId;
    cache.captchaImage = packet.captchaImage;
    // Receivers of the user run before those of the login.
    m_d->dataCenter->setUserInfo(user);
    m_d->dataCenter->setLoginCache(cache);
}

void ServerEvent::S2C_TicketLoginResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    if (!isPendingLoginReply(reqDelegate, "S2C_TicketLoginResp"))
        return;
    protocol::TicketLoginRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    UserInfo user;
    user.uid = packet.uid;
    user.nickname = packet.nickname;
    user.avatar = packet.avatarUri;
    // Any text other than exactly "male", an empty one included, gives false.
    user.isMale = packet.gender == QLatin1String("male");
    LoginCache cache;
    // Both statuses mean a login here; which of the two it was is still readable in errorCode.
    const bool loggedIn =
        packet.status == QLatin1String(kLoginSuccess) || packet.status == QLatin1String(kTicketLoginSuccess);
    cache.loginState = loggedIn ? LoginCache::kLoggedIn : LoginCache::kNotLoggedIn;
    cache.errorCode = packet.status;
    cache.serviceTicket = packet.serviceTicket;
    // In the same order as for a password login: code that reacts to the login state must already
    // find the new uid in the store.
    m_d->dataCenter->setUserInfo(user);
    m_d->dataCenter->setLoginCache(cache);
}

void ServerEvent::S2C_AccountVerifyCodeResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    // The pending login's reply writes the whole cache, so a captcha stored now would not last,
    // and the cache is left alone meanwhile.
    if (m_d->dataCenter->isLogining()) {
        logInfo("ServerEvent::S2C_AccountVerifyCodeResp a login is pending: the captcha is dropped");
        return;
    }
    protocol::AccountVerifyCodeRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    // Works on a copy of the stored cache so that the login state, the error code and the service
    // ticket survive; only the two captcha fields change.
    LoginCache cache = m_d->dataCenter->loginCache();
    cache.captchaId = packet.captchaId;
    cache.captchaImage = packet.captchaImage;
    m_d->dataCenter->setLoginCache(cache);
}

// --- Bans -----------------------------------------------------------------------

void ServerEvent::S2C_ReqBanStatusResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::BanStatusRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_ReqBanStatusResp error_code = %u", packet.code());
    Q_EMIT sigReqBanStatusResp(packet.result);
}

void ServerEvent::S2C_SetBanResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::SetBanRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_SetBanResp error_code = %u", packet.code());
    // A refusal counts as one whatever its data says.
    Q_EMIT sigSetBanResp(packet.isSuccess() && packet.result);
}

void ServerEvent::S2C_CancelBanResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::CancelBanRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    logInfo("ServerEvent::S2C_CancelBanResp error_code = %u", packet.code());
    // Both must hold: a success code with a result of false is reported as a ban not lifted.
    Q_EMIT sigCancelResp(packet.isSuccess() && packet.result);
}

// --- Gifts ----------------------------------------------------------------------

void ServerEvent::S2C_GiftListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::GiftListRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    if (!packet.isSuccess()) {
        logError("ServerEvent::S2C_GiftListResp resp error = %u", packet.code());
        return;
    }
    // Cleared only once a readable, successful reply is there, so a failure leaves the old gifts
    // usable. This list comes in one reply, not in pages, hence it is replaced as a whole.
    m_d->dataCenter->clearGiftList();
    for (const GiftInfo& gift : std::as_const(packet.list))
        m_d->dataCenter->appendGiftInfo(gift);
    Q_EMIT sigGiftListResp();
}

void ServerEvent::S2C_GiftVersionFlagResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data)
{
    protocol::GiftVersionRespPacket packet;
    readReply(packet, reqDelegate, bSucc, data, __func__);
    if (!packet.isSuccess())
        return;
    Q_EMIT sigGiftVersionFlagResp(packet.flag);
}

// --- Chat -----------------------------------------------------------------------

void ServerEvent::initDanMuHandlers()
{
    // A new message type needs a handler entered here, or the dispatcher ignores it. Inserting a
    // type again replaces its entry, so a second call changes nothing.
    m_d->danMuHandlers.insert(protocol::DanMuChat, &ServerEvent::onDanMuChatMessage);
    m_d->danMuHandlers.insert(protocol::DanMuOnlineCount, &ServerEvent::onDanMuOnlineNum);
    m_d->danMuHandlers.insert(protocol::DanMuGift, &ServerEvent::onDanMuGiftMessage);
}

bool ServerEvent::parseDanMuData(const QByteArray& data)
{
    // A read need not end where a frame does. With two and a half frames buffered, the loop
    // dispatches two, gets NeedMore and returns true; the half stays in the reader until the next
    // read completes it.
    m_d->danMuFrames.append(data);
    protocol::DanMuFrame frame;
    for (;;) {
        switch (m_d->danMuFrames.next(frame)) {
        case protocol::DanMuFrameReader::Result::Frame: {
            protocol::DanMuMessageBody message;
            const protocol::DanMuParseResult read = message.unmarshal(frame.body);
            // A body that does not parse costs that message alone: the frame has already been cut
            // out, so the next one still starts at the right place. The break leaves the switch,
            // not the loop.
            if (!read.isParsed()) {
                m_d->danMuFaults.report(
                    QStringLiteral("a body of %1 bytes does not parse: %2").arg(frame.body.size()).arg(read.error()));
                break;
            }
            dispatchDanMuMessage(message);
            break;
        }
        // The reader can go on after such a frame, so the fault is noted and the loop continues.
        case protocol::DanMuFrameReader::Result::Unreadable:
            m_d->danMuFaults.report(frame.error);
            break;
        case protocol::DanMuFrameReader::Result::NeedMore:
            return true;
        // No later frame boundary can be trusted, so the loop ends here. Frames read before this
        // one have already been dispatched.
        case protocol::DanMuFrameReader::Result::Refused:
            return false;
        }
    }
}

void ServerEvent::resetDanMuData()
{
    // Bytes left from the old connection would be taken as the start of the new one's first frame
    // and put the stream out of step.
    m_d->danMuFrames.reset();
    m_d->danMuFaults.flush();
    // The flush below writes the waiting count, so the timer has nothing left to do.
    m_d->danMuTrafficTimer->stop();
    m_d->danMuTraffic.flush();
}

qsizetype ServerEvent::unfinishedDanMuBytes() const { return m_d->danMuFrames.bufferedBytes(); }

void ServerEvent::dispatchDanMuMessage(const protocol::DanMuMessageBody& message)
{
    switch (message.statusCodeValue()) {
    case protocol::kDanMuMessageStatus:
        // An unknown type yields a null pointer and is skipped, so a message kind the platform
        // adds does not disturb the connection.
        if (const auto handler = m_d->danMuHandlers.value(static_cast<int>(message.msgType)))
            (this->*handler)(message);
        break;
    case protocol::kDanMuLoginAckStatus:
        // The state is set before the keep-alive starts, because keep-alives depend on it. A
        // repeated acknowledgement only starts the period anew.
        m_d->dataCenter->setDanMuLoginState(DataCenter::kDanMuLoggedIn);
        m_d->serverCommu->startDanMuKeepLive();
        break;
    default:
        break;
    }
}

void ServerEvent::onDanMuChatMessage(const protocol::DanMuMessageBody& message)
{
    // The log is given the size of the line, not its text. False means the line was only counted,
    // and the timer then makes sure that the count gets written.
    if (!m_d->danMuTraffic.report(message.roomId, message.uid, message.content.size()))
        m_d->scheduleTrafficCount();
    // Sent for every line, whether or not it was logged: the limit applies to the log, not to what
    // receivers see.
    Q_EMIT sigChatMessageNotice(message.roomId, message.uid, message.nickname, message.content);
}

void ServerEvent::onDanMuOnlineNum(const protocol::DanMuMessageBody& message)
{
    Q_EMIT sigOnlineNumNotice(message.onlineNum);
}

void ServerEvent::onDanMuGiftMessage(const protocol::DanMuMessageBody& message)
{
    // Passed on as ids and a number; nothing is looked up in the stored gift list here.
    Q_EMIT sigGiftMessageNotice(message.roomId, message.uid, message.nickname, message.giftId, message.giftNum);
}
