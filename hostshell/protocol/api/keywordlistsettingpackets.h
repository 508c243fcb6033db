#pragma once
// KeywordPcApiController/batchHandle: replaces the room's filter keywords.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"

#include <QStringList>

namespace protocol {

struct KeyWordListSettingReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    QStringList keywords;
};

// The reply carries nothing beyond its result.
struct KeyWordListSettingRespPacket : HttpPacketBase {};

class KeyWordListSettingHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    KeyWordListSettingHttpRequestDelegate();
};

} // namespace protocol
