#pragma once
// KeywordPcApiController/setKwdFilterStatus: turns the room's keyword filter on or off.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct SwitchKeyWordReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    quint32 status = 0;  // 1 on, 0 off
};

struct SwitchKeyWordRespPacket : HttpPacketBase {
    bool result = false;

protected:
    void readFields() override;
};

class SwitchKeyWordHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    SwitchKeyWordHttpRequestDelegate();
};

} // namespace protocol
