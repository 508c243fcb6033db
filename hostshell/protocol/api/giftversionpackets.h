#pragma once
// GiftClientApiController/getGiftVersionFlag: the version flag of the platform's gift list.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

// No fields: the body is the common header alone.
struct GiftVersionReqPacket : HttpPacketBase {
};

struct GiftVersionRespPacket : HttpPacketBase {
    QString flag;

protected:
    void readFields() override;
};

class GiftVersionHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    GiftVersionHttpRequestDelegate();
};

} // namespace protocol
