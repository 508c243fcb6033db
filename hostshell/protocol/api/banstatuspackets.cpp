#include "banstatuspackets.h"

#include "jsonfields.h"

namespace protocol {

void BanStatusReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    setJsonNumber(json, "data/anchorKxid", anchorKxid);
    setJsonNumber(json, "data/kxid", kxid);
}

void BanStatusRespPacket::unmarshal(const QByteArray& data)
{
    HttpPacketBase::unmarshal(data);
    result = jsonIsTrue(json, "data");
}

BanStatusHttpRequestDelegate::BanStatusHttpRequestDelegate()
{
    setUrl(apiUrl("BlackListPcApiAction/checkSilence"));
}

} // namespace protocol
