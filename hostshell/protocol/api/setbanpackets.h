#pragma once
// BlackListPcApiAction/setSilence: bans a viewer from the chat.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct SetBanReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    quint32 anchorKxid = 0;
    quint32 kxid = 0;  // the viewer
};

struct SetBanRespPacket : HttpPacketBase {
    void unmarshal(const QByteArray& data) override;

    bool result = false;
};

class SetBanHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    SetBanHttpRequestDelegate();
};

} // namespace protocol
