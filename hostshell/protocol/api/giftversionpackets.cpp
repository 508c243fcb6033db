#include "giftversionpackets.h"

#include "jsonfields.h"

namespace protocol {

void GiftVersionRespPacket::unmarshal(const QByteArray& data)
{
    HttpPacketBase::unmarshal(data);
    flag = jsonText(json, "data/flag");
}

GiftVersionHttpRequestDelegate::GiftVersionHttpRequestDelegate()
{
    setUrl(apiUrl("GiftClientApiController/getGiftVersionFlag"));
}

} // namespace protocol
