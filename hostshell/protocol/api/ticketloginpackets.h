#pragma once
// LoginApiAction/getUserInfoByTicket: login with the service ticket of an earlier login.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct TicketLoginReqPacket : HttpPacketBase {
    void marshal() override;

    QString ticket;
};

struct TicketLoginRespPacket : HttpPacketBase {
    // "20000" or "20002": logged in.
    bool isLoginSuccess() const;

    quint32 uid = 0;
    QString status = QStringLiteral("8222107");
    QString serviceTicket;
    QString nickname;
    QString avatarUri;
    QString gender;

protected:
    void readFields() override;
};

class TicketLoginHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    TicketLoginHttpRequestDelegate();
};

} // namespace protocol
