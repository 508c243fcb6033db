#include "cancelbanpackets.h"

#include "jsonfields.h"

namespace protocol {

void CancelBanReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    setJsonNumber(json, "data/anchorKxid", anchorKxid);
    setJsonNumber(json, "data/kxid", kxid);
}

void CancelBanRespPacket::unmarshal(const QByteArray& data)
{
    HttpPacketBase::unmarshal(data);
    result = jsonIsTrue(json, "data");
}

CancelBanHttpRequestDelegate::CancelBanHttpRequestDelegate()
{
    setUrl(apiUrl("BlackListPcApiAction/removeSilence"));
}

} // namespace protocol
