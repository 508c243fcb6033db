#include "keywordlistsettingpackets.h"

#include "jsonfields.h"
#include "keywordtext.h"

namespace protocol {

void KeyWordListSettingReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    setJsonString(json, "data/keywords", joinKeywords(keywords));
}

void KeyWordListSettingRespPacket::unmarshal(const QByteArray& data)
{
    HttpPacketBase::unmarshal(data);
    // The reply carries nothing beyond its result.
}

KeyWordListSettingHttpRequestDelegate::KeyWordListSettingHttpRequestDelegate()
{
    setUrl(apiUrl("KeywordPcApiController/batchHandle"));
}

} // namespace protocol
