/*
 * The request names the room; the reply holds its keywords already split into a list, in the order
 * the platform sent them.
 */
#pragma once
// KeywordPcApiController/list: the room's filter keywords.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

#include <QStringList>

namespace protocol {

struct QueryKeyWordListReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
};

struct QueryKeyWordListRespPacket : HttpPacketBase {
    // May contain empty entries, so test the texts and not just the list's size.
    QStringList keywords;

protected:
    void readFields() override;
};

class QueryKeyWordListHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    QueryKeyWordListHttpRequestDelegate();
};

} // namespace protocol
