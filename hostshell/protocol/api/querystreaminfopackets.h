/*
 * The request identifies the streamer; the reply holds the two texts for pushing the stream, which
 * the broadcast switch also returns.
 */
#pragma once
// LivePcApiController/getPushInfo: the push address and push code.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct QueryStreamInfoReqPacket : HttpPacketBase {
    void marshal() override;

    // The streamer's id, not the roomId that the room requests use.
    quint32 kxid = 0;
};

struct QueryStreamInfoRespPacket : HttpPacketBase {
    QString pushCode;
    QString pushUrl;

protected:
    void readFields() override;
};

class QueryStreamInfoHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    QueryStreamInfoHttpRequestDelegate();
};

} // namespace protocol
