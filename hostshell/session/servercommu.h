#pragma once
// The one way the application talks to the platform: every API request, one
// sender per action, and the chat connection of the anchor's room (connect,
// chat login, keep-alive, chat lines, logout).
//
// A sender builds its request packet, hands the delegate to the HTTP pool
// and wires its completion to the matching ServerEvent slot; nobody waits
// for a reply, and nothing is retried here. The chat login state, the
// account's login state and the user's ids live in DataCenter. Chat frames
// carry the room, the uid, the nickname and the installation's id, and no
// credential: the chat server asks for none. GUI thread only.
//
// Chat login state: 0 on every connect and disconnect, 1 once the login is
// sent, 2 when the server acknowledges it (ServerEvent), which starts the
// keep-alive. Chat lines and keep-alives leave while the state is not 0.
// The link is made again when a chat frame begun is not finished within
// kChatFrameTimeoutMs, when a connect hangs, and when the kernel finds that
// what we send (the keep-alives) goes unacknowledged (TcpConnection); a
// quiet room, whose server sends nothing, stays connected.

#include "sessiontuning.h"

#include "reconnectclock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class DanMuHeader;
class DataCenter;
class HttpRequestDelegate;
class ServerCommuPrivate;
class ServerEvent;
class TcpConnection;

namespace protocol {
struct DanMuMessageBody;
}

class ServerCommu : public QObject {
    Q_OBJECT
public:
    // `chatLinkClock` paces the chat link's retries and checks (a timer of
    // this thread when not given); tests tick their own.
    ServerCommu(DataCenter* dataCenter, QObject* parent = nullptr,
                int keepAliveIntervalMs = session::tuning::kDanMuKeepAliveMs,
                std::unique_ptr<ReconnectClock> chatLinkClock = {});
    ~ServerCommu() override;

    // Wires replies and chat bytes to `serverEvent` and the chat
    // connection's events to this object. Called once at start.
    void init(ServerEvent* serverEvent);

    // Logins: sent only while no login is pending or done; the login then
    // stays pending until its reply or the login window's time-out. Without a
    // usable live endpoint nothing is sent and the login fails at once with
    // LoginCache::kNoEndpointCode.
    void reqLogin(const QString& loginName, const QString& password, const QString& captchaId,
                  const QString& captchaCode);
    void reqLogin(const QString& ticket);
    // True when the request is the one that carries the pending login.
    bool isPendingLoginRequest(const HttpRequestDelegate* request) const;
    void reqAccountNewVerifyCode();

    void reqVersionInfo();
    void reqAnchorInfo(quint32 kxid);
    // Not sent for kxid 0.
    void reqUpdateAnchorInfo(quint32 kxid);

    void reqQueryKeyWordSwitch(quint32 roomId);
    // A non-empty taskId replaces the request's own; the reply carries it back.
    void reqVerifyKeyWord(quint32 kxid, const QString& keyword, const QString& taskId);
    void reqSwitchKeyWord(quint32 roomId, bool on);
    void reqQueryKeyWordList(quint32 roomId);
    void reqKeyWordListSetting(quint32 roomId, const QStringList& keywords);

    void reqStoptLiveBeforeStartLive(quint32 kxid);
    void reqStartLive(quint32 kxid);
    void reqStopLive(quint32 kxid);
    void reqStreamInfo(quint32 kxid);
    void reqSetLiveInfo(quint32 roomId, const QString& title, quint32 gameId);

    // Offset 0 starts the list again: games from {0, "others"}, bans empty.
    void reqGameList(quint32 offset, quint32 size);
    void reqGameList();
    void reqBanList(quint32 roomId, quint32 anchorKxid, quint32 offset, quint32 size);
    void reqBanList(quint32 roomId, quint32 anchorKxid);
    void reqBanStatus(quint32 roomId, quint32 anchorKxid, quint32 kxid);
    void reqSetBan(quint32 roomId, quint32 anchorKxid, quint32 kxid);
    void reqCancelBan(quint32 roomId, quint32 anchorKxid, quint32 kxid);

    void reqGiftInfoList();
    void reqGiftVersionFlag();

    // The chat server of the endpoint settings; nothing while a connection
    // exists or is being made.
    void connectToDanmuServer();
    void reqDanMuLogin();
    void reqDanMuLogout();
    void reqDanMuKeepAlive();
    void reqDanMuChat(const QString& content);
    // (Re)starts the keep-alive period; stop ends it.
    void startDanMuKeepLive();
    void stopDanMuKeepLive();
    // At shutdown: the logout, given a bounded moment to leave, then the
    // connection closed for good.
    void disconnectDanmuServer();

    // The chat link, for tests that watch it.
    TcpConnection* danmuConnection() const;

private slots:
    void on_danmuTcpConnection_dataArrived(QByteArray data);
    void on_danmuTcpConnection_connected();
    void on_danmuTcpConnection_disconnected();
    void on_danmuKeepLiveTimer_timeout();

private:
    bool enableSend() const;
    bool canLogin() const;
    // True, with a log line and a failed login stored, when no live endpoint
    // can take the login (config.ini's is refused while testing).
    bool refuseLoginWithoutEndpoint(const char* kind);
    void startLogin();
    void fillDanMuMessageBody(protocol::DanMuMessageBody& body) const;
    void sendDanMuMessage(protocol::DanMuMessageBody& body, const DanMuHeader* header = nullptr);
    void flushDanMuConnection();

    std::unique_ptr<ServerCommuPrivate> m_d;
};
