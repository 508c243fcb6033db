#pragma once
// Everything the platform sends back. Each API request of ServerCommu is
// answered at one S2C_<Name>Resp slot, which decodes the reply into its
// packet, stores what the session needs in DataCenter, re-emits the outcome
// and, for lists and a few settings, asks for what comes next. Chat bytes
// are cut into frames here and each message is dispatched by its status
// code and type; the chat connection hands them over a bounded share per
// turn of the event loop, so a flood leaves the window time to answer, and
// chat lines are logged in aggregate (danmutrafficlog.h), so it cannot fill
// the disk either.
//
// A reply counts as successful by its result code 2000000 alone; one that
// cannot be read keeps 1001, and so does a failed transfer, whose body is
// not read at all (a reply cut short may still parse). Its slot logs why: the reason the transfer carries (Wirekit's error text and
// HTTP status), or why the body cannot be read. Lists are paged as
// listpager.h says: a list that never ends costs two requests.
// Login replies are taken only for the login that is pending, identified by
// the request that carried it: a reply that comes after a time-out, or that
// answers an earlier attempt, changes nothing. GUI thread only.

#include "sessiontuning.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class DataCenter;
class HttpRequestDelegate;
class ServerCommu;
class ServerEventPrivate;

namespace protocol {
struct DanMuMessageBody;
}

class ServerEvent : public QObject {
    Q_OBJECT
public:
    // A failed first anchor-info request is asked again after
    // `anchorRetryFirstMs`, doubling up to `anchorRetryMaxMs`, until one
    // succeeds.
    ServerEvent(DataCenter* dataCenter, ServerCommu* serverCommu, QObject* parent = nullptr,
                int anchorRetryFirstMs = session::tuning::kAnchorInfoRetryFirstMs,
                int anchorRetryMaxMs = session::tuning::kAnchorInfoRetryMaxMs);
    ~ServerEvent() override;

    // Fills the chat handler table (chat line, online count, gift).
    void initDanMuHandlers();
    // The bytes of one chat read: buffered, and every complete frame
    // dispatched in order. False when the stream is out of step (an
    // impossible frame length): the caller closes the connection.
    bool parseDanMuData(const QByteArray& data);
    // Forgets a partly received frame (the connection was made or lost).
    void resetDanMuData();
    // The bytes of a frame begun and not finished yet (0: none).
    qsizetype unfinishedDanMuBytes() const;

signals:
    void sigQueryKeyWordSwitchResp();
    void sigKeyWordListSettingResp(bool bSucc);
    void sigVerifyKeyWordResp(bool bSucc, QString taskId);
    // The platform gave no answer to a word check (a failed or unreadable
    // reply), so whoever waits for it can stop waiting.
    void sigVerifyKeyWordFailed(QString taskId);
    void sigSwitchKeyWordResp(bool bSucc);
    void sigQueryStreamInfoResp(bool bSucc, QString url, QString code);
    void sigQueryKeyWordListResp();
    void sigGameListResp();
    void sigSetLiveInfoResp(bool bSucc);
    void sigStopLiveBeforeStartLive(bool bSucc);
    void sigStartLive(bool bSucc, QString errorCode, QString pushUrl, QString pushCode);
    void sigStopLive(bool bSucc);
    void sigAnchorInfoResp();
    void sigUpdateAnchorInfoResp();
    void sigChatMessageNotice(quint32 roomId, quint32 uid, QString nickName, QString content);
    void sigGiftMessageNotice(quint32 roomId, quint32 uid, QString nickname, quint32 giftId, quint32 giftNum);
    void sigBanListResp();
    void sigReqBanStatusResp(bool nStatus);
    void sigSetBanResp(bool bSucc);
    void sigCancelResp(bool bSucc);
    void sigGiftVersionFlagResp(QString giftVerFlag);
    void sigGiftListResp();
    // The room's viewer count from the chat server, for the broadcast
    // facade's tool bar.
    void sigOnlineNumNotice(quint32 onlineNum);

public slots:
    void S2C_VersionInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_AnchorInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_UpdateAnchorInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_QueryKeyWordSwitchResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_KeyWordListSettingResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_VerifyKeyWordResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_SwitchKeyWordResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_StopLiveBeforeStartLiveResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_StartLiveResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_StopLiveResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_QueryStreamInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_QueryKeyWordListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_GameListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_SetLiveInfoResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_NormalLoginResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_TicketLoginResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_AccountVerifyCodeResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_BanListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_ReqBanStatusResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_SetBanResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_CancelBanResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_GiftListResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);
    void S2C_GiftVersionFlagResp(HttpRequestDelegate* reqDelegate, bool bSucc, const QByteArray& data);

private:
    // Whether a login reply answers the login that is pending.
    bool isPendingLoginReply(const HttpRequestDelegate* reqDelegate, const char* slot) const;
    void retryAnchorInfoLater();
    void dispatchDanMuMessage(const protocol::DanMuMessageBody& message);
    void onDanMuChatMessage(const protocol::DanMuMessageBody& message);
    void onDanMuOnlineNum(const protocol::DanMuMessageBody& message);
    void onDanMuGiftMessage(const protocol::DanMuMessageBody& message);

    std::unique_ptr<ServerEventPrivate> m_d;
};
