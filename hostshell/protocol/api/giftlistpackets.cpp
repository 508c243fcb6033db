/*
 * Turns the platform's gift array into GiftInfo entries. The request has no fields of its own, and
 * the whole array is read in one pass, in reply order, with no paging or total.
 */
#include "giftlistpackets.h"

#include "jsonfields.h"

namespace protocol {

void GiftListRespPacket::readFields()
{
    const int count = json.getArraySize("data/list");
    for (int i = 0; i < count; ++i) {
        GiftInfo gift;
        gift.id = jsonArrayUnsigned(json, "data/list", i, "id");
        gift.name = jsonArrayText(json, "data/list", i, "name");
        gift.giftType = jsonArrayUnsigned(json, "data/list", i, "giftType");
        gift.payType = jsonArrayUnsigned(json, "data/list", i, "payType");
        // Both prices are read whatever payType says; choosing the one that applies is left to the
        // user of the entry.
        gift.goldPrice = jsonArrayUnsigned(json, "data/list", i, "goldPrice");
        gift.silverPrice = jsonArrayUnsigned(json, "data/list", i, "silverPrice");
        gift.description = jsonArrayText(json, "data/list", i, "description");
        gift.weight = jsonArrayUnsigned(json, "data/list", i, "weight");
        gift.logo = jsonArrayText(json, "data/list", i, "logo");
        gift.banner = jsonArrayText(json, "data/list", i, "banner");
        // Appended without clearing, so one reply object serves one reply.
        list.append(gift);
    }
}

GiftListHttpRequestDelegate::GiftListHttpRequestDelegate()
{
    setUrl(apiUrl("GiftClientApiController/getGiftList"));
}

} // namespace protocol
