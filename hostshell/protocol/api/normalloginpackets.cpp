/*
 * Logs in with name and password. The request adds a captcha answer when there is one and settles
 * on a machine id before the shared fields are written. The reply settles on one status text,
 * which isLoginSuccess() then judges, and may bring a new captcha for the next try.
 */
#include "normalloginpackets.h"

#include "clientfacts.h"
#include "endpointsettings.h"
#include "jsonfields.h"
#include "loginfields.h"

#include "logger.h"

namespace protocol {

void NormalLoginReqPacket::marshal()
{
    HttpPacketBase::marshal();
    // Id and answer are tested separately, and an empty one is left out of the body altogether.
    if (!captchaId.isEmpty())
        setJsonString(json, "data/captchaId", captchaId);
    if (!captchaCode.isEmpty())
        setJsonString(json, "data/captchaCode", captchaCode);
    setJsonString(json, "data/loginName", loginName);
    setJsonString(json, "data/password", password);
    QString mac = macAddress();
    logInfo("protocol::NormalLoginReqPacket::marshal BEFORE mac =%s", mac.toUtf8().constData());
    // Without a MAC the instance uuid stands in, so data/mac and data/utdid then come from the
    // same source.
    if (mac.isEmpty())
        mac = getSingleInstanceUuid();
    logInfo("protocol::NormalLoginReqPacket::marshal AFTER mac =%s", mac.toUtf8().constData());
    writeLoginFields(json, LoginMachine::DescriptionOnly, mac);
}

void NormalLoginRespPacket::readFields()
{
    status = jsonText(json, "data/status");
    logInfo("protocol::NormalLoginRespPacket::unmarshal BEFORE error_code = %s", status.toUtf8().constData());
    // Falls back to the general result code: with no data/status and a code of 500, status becomes
    // "500".
    if (status.isEmpty())
        status = QString::number(code());
    logInfo("protocol::NormalLoginRespPacket::unmarshal AFTER error_code = %s", status.toUtf8().constData());
    uid = jsonUnsigned(json, "data/data/uid");
    permitType = jsonUnsigned(json, "data/data/permit_type");
    serviceTicket = jsonText(json, "data/data/service_ticket");
    nickname = jsonText(json, "data/data/nickname");
    captchaId = jsonText(json, "data/data/captcha_id");
    captchaImage = captchaImageOf(json);
}

bool NormalLoginRespPacket::isLoginSuccess() const
{
    // Compared as text, so only this exact spelling counts.
    return status == QLatin1String("20000");
}

NormalLoginHttpRequestDelegate::NormalLoginHttpRequestDelegate()
{
    setUrl(apiUrl("LoginApiAction/getUserLoginInfo"));
}

} // namespace protocol
