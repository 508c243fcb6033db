#pragma once
// KeywordPcApiController/verifyKeyword: whether a text is free of filtered words.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct VerifyKeyWordReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 kxid = 0;
    QString keyword;
};

struct VerifyKeyWordRespPacket : HttpPacketBase {
    void unmarshal(const QByteArray& data) override;

    bool result = false;  // true: no filtered word
};

class VerifyKeyWordHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    VerifyKeyWordHttpRequestDelegate();
};

} // namespace protocol
