#pragma once
// One chat message, and its JSON body. Sent messages carry their nine keys
// at the top level; received ones carry status, statusCode and msg at the
// top level and their fields under "data".

#include <QByteArray>
#include <QString>

namespace protocol {

// statusCode of a message to be handled by its msgType.
constexpr unsigned int kDanMuMessageStatus = 2000900;
// statusCode of the server's acknowledgement of the chat login.
constexpr unsigned int kDanMuLoginAckStatus = 2000901;

// msgType values.
enum DanMuMessageType : unsigned int {
    DanMuLogin = 1,
    DanMuLogout = 2,
    DanMuChat = 3,
    DanMuKeepAlive = 4,
    DanMuOnlineCount = 5,
    DanMuGift = 6,
};

// What reading a received body came to. It cannot be dropped unseen: a
// body that does not parse carries the parser's reason, for the log.
class [[nodiscard]] DanMuParseResult {
public:
    static DanMuParseResult parsed() { return DanMuParseResult(true, QString()); }
    static DanMuParseResult failed(const QString& error) { return DanMuParseResult(false, error); }

    bool isParsed() const { return m_parsed; }
    // Why the body did not parse; empty when it did.
    const QString& error() const { return m_error; }

private:
    DanMuParseResult(bool parsed, const QString& error) : m_parsed(parsed), m_error(error) {}

    bool m_parsed;
    QString m_error;
};

struct DanMuMessageBody {
    // uuid and sid start as the per-installation identifier.
    DanMuMessageBody();
    virtual ~DanMuMessageBody();

    // Compact JSON of the sent keys and one line feed, as UTF-8.
    virtual QByteArray marshal();
    // Fills every field from a received body; a body that does not parse
    // leaves every text empty and every number 0, and says why.
    virtual DanMuParseResult unmarshal(const QByteArray& data);

    unsigned int statusCodeValue() const;

    QString status;
    QString statusCode;
    QString msg;
    quint32 msgType = 0;
    quint32 roomId = 0;
    QString liveId;
    QString uuid;
    QString sid;
    quint32 uid = 0;
    quint32 userType = 0;
    QString nickname;
    QString content;
    quint32 onlineNum = 0;
    quint32 giftId = 0;
    quint32 giftNum = 0;
    double giftCost = 0;
    QString roomTitle;
};

} // namespace protocol
