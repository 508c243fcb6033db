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
    void unmarshal(const QByteArray& data) override;

    QStringList keywords;
};

class QueryKeyWordListHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    QueryKeyWordListHttpRequestDelegate();
};

} // namespace protocol
