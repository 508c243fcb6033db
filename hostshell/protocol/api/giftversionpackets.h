#pragma once
// GiftClientApiController/getGiftVersionFlag: the version flag of the platform's gift list.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

// No fields: the body is the common header alone.
struct GiftVersionReqPacket : HttpPacketBase {
};

struct GiftVersionRespPacket : HttpPacketBase {
    void unmarshal(const QByteArray& data) override;

    QString flag;
};

class GiftVersionHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    GiftVersionHttpRequestDelegate();
};

} // namespace protocol
