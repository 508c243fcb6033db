/*
 * Reads a room's filter keywords, which arrive as one text joined by "|".
 */
#include "querykeywordlistpackets.h"

#include "jsonfields.h"

namespace protocol {

void QueryKeyWordListReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
}

void QueryKeyWordListRespPacket::readFields()
{
    // Empty parts are kept: "a||b" gives three entries, and an empty text gives one empty entry,
    // not an empty list.
    keywords = jsonText(json, "data/keywords").split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

QueryKeyWordListHttpRequestDelegate::QueryKeyWordListHttpRequestDelegate()
{
    setUrl(apiUrl("KeywordPcApiController/list"));
}

} // namespace protocol
