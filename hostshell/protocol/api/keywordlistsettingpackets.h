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

struct KeyWordListSettingRespPacket : HttpPacketBase {
    void unmarshal(const QByteArray& data) override;
};

class KeyWordListSettingHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    KeyWordListSettingHttpRequestDelegate();
};

} // namespace protocol
