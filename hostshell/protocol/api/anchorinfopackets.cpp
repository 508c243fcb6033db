/*
 * Looks up a streamer by kxid and copies profile and room from a successful reply.
 */
#include "anchorinfopackets.h"

#include "jsonfields.h"

namespace protocol {

void AnchorInfoReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/kxid", kxid);
}

void AnchorInfoRespPacket::readFields()
{
    // A failed reply leaves the defaults: empty texts, zero fans and roomId 0.
    if (!isSuccess())
        return;
    userName = jsonText(json, "data/userName");
    avatar = jsonText(json, "data/avatar");
    fans = jsonInt(json, "data/fans");
    roomId = jsonInt(json, "data/roomId");
}

AnchorInfoHttpRequestDelegate::AnchorInfoHttpRequestDelegate()
{
    setUrl(apiUrl("AnchorPcApiController/getAnchorInfo"));
}

} // namespace protocol
