/*
 * Pairs a request keyed by kxid with a reply whose members keep their defaults unless the platform
 * reports success.
 */
#pragma once
// AnchorPcApiController/getAnchorInfo: the streamer's profile and room.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct AnchorInfoReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 kxid = 0;
};

struct AnchorInfoRespPacket : HttpPacketBase {
    QString userName;
    QString avatar;
    int fans = 0;
    // Zero until a successful reply is read, so test isSuccess() before using it.
    int roomId = 0;

protected:
    void readFields() override;
};

class AnchorInfoHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    AnchorInfoHttpRequestDelegate();
};

} // namespace protocol
