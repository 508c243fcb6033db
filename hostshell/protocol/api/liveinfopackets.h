#pragma once
// LivePcApiController/updateRoomInfo: sets the room's title and game.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct LiveInfoReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    QString title;
    quint32 gameId = 0;
};

// Only the common result fields.
struct LiveInfoRespPacket : HttpPacketBase {
};

class LiveInfoHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    LiveInfoHttpRequestDelegate();
};

} // namespace protocol
