/*
 * Has the platform check one text against its filtered words.
 */
#include "verifykeywordpackets.h"

#include "jsonfields.h"

namespace protocol {

void VerifyKeyWordReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/kxid", kxid);
    // Sent exactly as given; it is not trimmed as the entries of the keyword list are.
    setJsonString(json, "data/keyword", keyword);
}

void VerifyKeyWordRespPacket::readFields()
{
    result = jsonIsTrue(json, "data");
}

VerifyKeyWordHttpRequestDelegate::VerifyKeyWordHttpRequestDelegate()
{
    setUrl(apiUrl("KeywordPcApiController/verifyKeyword"));
}

} // namespace protocol
