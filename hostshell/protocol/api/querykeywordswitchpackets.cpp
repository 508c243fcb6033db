/*
 * Asks whether a room's keyword filter is on.
 */
#include "querykeywordswitchpackets.h"

#include "jsonfields.h"

namespace protocol {

void QueryKeyWordSwitchReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
}

void QueryKeyWordSwitchRespPacket::readFields()
{
    // The answer is the value of data itself, not a field inside it, so this path has no second
    // part.
    result = jsonIsTrue(json, "data");
}

QueryKeyWordSwitchHttpRequestDelegate::QueryKeyWordSwitchHttpRequestDelegate()
{
    setUrl(apiUrl("KeywordPcApiController/getKwdFilterStatus"));
}

} // namespace protocol
