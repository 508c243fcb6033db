/*
 * The request carries only the room, and the reply reduces to one flag, separate from the common
 * result that isSuccess() reports.
 */
#pragma once
// KeywordPcApiController/getKwdFilterStatus: whether the room's keyword filter is on.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

namespace protocol {

struct QueryKeyWordSwitchReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
};

struct QueryKeyWordSwitchRespPacket : HttpPacketBase {
    // Also false before a reply is read, so false alone does not prove the filter is off.
    bool result = false;

protected:
    void readFields() override;
};

class QueryKeyWordSwitchHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    QueryKeyWordSwitchHttpRequestDelegate();
};

} // namespace protocol
