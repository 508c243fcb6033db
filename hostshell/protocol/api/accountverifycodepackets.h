/*
 * The request adds no members because its body comes from shared login helpers; the reply keeps
 * the captcha as a ready image with its id.
 */
#pragma once
// LoginApiAction/getCaptchaInfo: A new captcha for the login window.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

#include <QImage>

namespace protocol {

struct AccountVerifyCodeReqPacket : HttpPacketBase {
    void marshal() override;
};

struct AccountVerifyCodeRespPacket : HttpPacketBase {
    // Stays empty when the reply has none; no fallback to code() here.
    QString status;
    QString captchaId;
    QImage captchaImage;

protected:
    void readFields() override;
};

class AccountVerifyCodeHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    AccountVerifyCodeHttpRequestDelegate();
};

} // namespace protocol
