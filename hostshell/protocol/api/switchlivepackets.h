#pragma once
// LivePcApiController/liveSetting: starts or stops the broadcast on the platform.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct SwitchLiveReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 kxid = 0;
    quint32 status = 0;  // 1 start, 0 stop
};

struct SwitchLiveRespPacket : HttpPacketBase {
    quint32 status = 0;
    QString pushCode;
    QString pushUrl;

protected:
    void readFields() override;
};

class SwitchLiveHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    SwitchLiveHttpRequestDelegate();
};

} // namespace protocol
