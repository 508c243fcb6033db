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
    void unmarshal(const QByteArray& data) override;

    QString status;
    QString captchaId;
    QImage captchaImage;
};

class AccountVerifyCodeHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    AccountVerifyCodeHttpRequestDelegate();
};

} // namespace protocol
