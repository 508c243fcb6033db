/*
 * Asks for a login captcha and unpacks the reply. The request carries the shared login fields, and
 * the reply yields an id and a decoded picture.
 */
#include "accountverifycodepackets.h"

#include "clientfacts.h"
#include "jsonfields.h"
#include "loginfields.h"

namespace protocol {

void AccountVerifyCodeReqPacket::marshal()
{
    HttpPacketBase::marshal();
    writeLoginFields(json, LoginMachine::WithWindowsPrefix, macAddress());
}

void AccountVerifyCodeRespPacket::readFields()
{
    status = jsonText(json, "data/status");
    // The id belongs with the picture: the password login sends it back next to the typed answer.
    captchaId = jsonText(json, "data/data/captcha_id");
    captchaImage = captchaImageOf(json);
}

AccountVerifyCodeHttpRequestDelegate::AccountVerifyCodeHttpRequestDelegate()
{
    setUrl(apiUrl("LoginApiAction/getCaptchaInfo"));
}

} // namespace protocol
