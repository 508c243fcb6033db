/*
 * Fetches the gift list's version flag, kept as plain text without interpreting it here.
 */
#include "giftversionpackets.h"

#include "jsonfields.h"

namespace protocol {

void GiftVersionRespPacket::readFields()
{
    flag = jsonText(json, "data/flag");
}

GiftVersionHttpRequestDelegate::GiftVersionHttpRequestDelegate()
{
    setUrl(apiUrl("GiftClientApiController/getGiftVersionFlag"));
}

} // namespace protocol
