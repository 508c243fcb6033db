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
    bool result = false;  // true: no filtered word

protected:
    void readFields() override;
};

class VerifyKeyWordHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    VerifyKeyWordHttpRequestDelegate();
};

} // namespace protocol
