#pragma once
// LoginApiAction/getUserLoginInfo: login with account name and password (and a captcha answer when asked).

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

#include <QImage>

namespace protocol {

struct NormalLoginReqPacket : HttpPacketBase {
    void marshal() override;

    QString loginName;
    QString password;
    QString captchaCode;
    QString captchaId;
};

struct NormalLoginRespPacket : HttpPacketBase {
    // The platform's "20000": logged in.
    bool isLoginSuccess() const;

    quint32 uid = 0;
    quint32 permitType = 0;
    QString status = QStringLiteral("8222107");
    QString serviceTicket;
    QString nickname;
    QString captchaId;
    QImage captchaImage;

protected:
    void readFields() override;
};

class NormalLoginHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    NormalLoginHttpRequestDelegate();
};

} // namespace protocol
