#pragma once
// BlackListPcApiAction/checkSilence: whether a viewer is banned.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct BanStatusReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    quint32 anchorKxid = 0;
    quint32 kxid = 0;  // the viewer
};

struct BanStatusRespPacket : HttpPacketBase {
    void unmarshal(const QByteArray& data) override;

    bool result = false;
};

class BanStatusHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    BanStatusHttpRequestDelegate();
};

} // namespace protocol
