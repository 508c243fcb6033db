#pragma once
// What the three ban requests of BlackListPcApiAction share: the room, its
// anchor and the viewer in, a yes or no out.

#include "httppacketbase.h"

namespace protocol {

struct ViewerBanReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    quint32 anchorKxid = 0;
    quint32 kxid = 0;  // the viewer
};

struct ViewerBanRespPacket : HttpPacketBase {
    bool result = false;

protected:
    void readFields() override;
};

} // namespace protocol
