#pragma once
// BlackListPcApiAction/removeSilence: lifts the ban of a viewer.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct CancelBanReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    quint32 anchorKxid = 0;
    quint32 kxid = 0;  // the viewer
};

struct CancelBanRespPacket : HttpPacketBase {
    void unmarshal(const QByteArray& data) override;

    bool result = false;
};

class CancelBanHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    CancelBanHttpRequestDelegate();
};

} // namespace protocol
