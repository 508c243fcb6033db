/*
 * Sends a room's whole keyword list as one text, not as a JSON array.
 */
#include "keywordlistsettingpackets.h"

#include "jsonfields.h"
#include "keywordtext.h"

namespace protocol {

void KeyWordListSettingReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    // joinKeywords drops blank entries, so a list of blanks sends an empty text.
    setJsonString(json, "data/keywords", joinKeywords(keywords));
}

KeyWordListSettingHttpRequestDelegate::KeyWordListSettingHttpRequestDelegate()
{
    setUrl(apiUrl("KeywordPcApiController/batchHandle"));
}

} // namespace protocol
