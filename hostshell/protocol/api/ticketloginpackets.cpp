/*
 * Logs in with a ticket instead of a password. The ticket joins the shared login fields in the
 * request, and the reply's status decides success.
 */
#include "ticketloginpackets.h"

#include "clientfacts.h"
#include "jsonfields.h"
#include "loginfields.h"

namespace protocol {

void TicketLoginReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonString(json, "data/ticket", ticket);
    // The MAC goes out as macAddress() returns it, without the uuid fallback of the password
    // login.
    writeLoginFields(json, LoginMachine::WithWindowsPrefix, macAddress());
}

void TicketLoginRespPacket::readFields()
{
    status = jsonText(json, "data/status");
    // Without a data/status the general code takes its place, so isLoginSuccess() has a text to
    // judge.
    if (status.isEmpty())
        status = QString::number(code());
    uid = jsonUnsigned(json, "data/data/uid");
    serviceTicket = jsonText(json, "data/data/service_ticket");
    nickname = jsonText(json, "data/data/nickname");
    avatarUri = jsonText(json, "data/data/avatar_uri");
    gender = jsonText(json, "data/data/gender");
}

bool TicketLoginRespPacket::isLoginSuccess() const
{
    return status == QLatin1String("20000") || status == QLatin1String("20002");
}

TicketLoginHttpRequestDelegate::TicketLoginHttpRequestDelegate()
{
    setUrl(apiUrl("LoginApiAction/getUserInfoByTicket"));
}

} // namespace protocol
