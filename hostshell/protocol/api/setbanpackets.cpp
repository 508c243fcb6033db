#include "setbanpackets.h"

#include "jsonfields.h"

namespace protocol {

void SetBanReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    setJsonNumber(json, "data/anchorKxid", anchorKxid);
    setJsonNumber(json, "data/kxid", kxid);
}

void SetBanRespPacket::unmarshal(const QByteArray& data)
{
    HttpPacketBase::unmarshal(data);
    result = jsonIsTrue(json, "data");
}

SetBanHttpRequestDelegate::SetBanHttpRequestDelegate()
{
    setUrl(apiUrl("BlackListPcApiAction/setSilence"));
}

} // namespace protocol
