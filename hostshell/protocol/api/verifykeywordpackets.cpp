#include "verifykeywordpackets.h"

#include "jsonfields.h"

namespace protocol {

void VerifyKeyWordReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/kxid", kxid);
    setJsonString(json, "data/keyword", keyword);
}

void VerifyKeyWordRespPacket::unmarshal(const QByteArray& data)
{
    HttpPacketBase::unmarshal(data);
    result = jsonIsTrue(json, "data");
}

VerifyKeyWordHttpRequestDelegate::VerifyKeyWordHttpRequestDelegate()
{
    setUrl(apiUrl("KeywordPcApiController/verifyKeyword"));
}

} // namespace protocol
