/*
 * Fetches one page of a room's bans. The request sends room, anchor and page window; the reply
 * walks data/list by index and builds one BanInfo per element.
 */
#include "banlistpackets.h"

#include "jsonfields.h"

namespace protocol {

void BanListReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    setJsonNumber(json, "data/anchorKxid", anchorKxid);
    setJsonNumber(json, "data/offset", offset);
    setJsonNumber(json, "data/size", size);
}

void BanListRespPacket::readFields()
{
    // The platform's own figure, read apart from the list and not compared with its length.
    total = jsonUnsigned(json, "data/total");
    const int count = json.getArraySize("data/list");
    for (int i = 0; i < count; ++i) {
        BanInfo ban;
        ban.roomId = jsonArrayUnsigned(json, "data/list", i, "roomId");
        ban.kxid = jsonArrayUnsigned(json, "data/list", i, "kxid");
        ban.nickName = jsonArrayText(json, "data/list", i, "nickName");
        // Appends without clearing, so use a fresh reply object per page.
        list.append(ban);
    }
}

BanListHttpRequestDelegate::BanListHttpRequestDelegate()
{
    setUrl(apiUrl("BlackListPcApiAction/list"));
}

} // namespace protocol
