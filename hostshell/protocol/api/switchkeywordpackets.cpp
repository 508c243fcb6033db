/*
 * Sends the wanted state of a room's keyword filter and reads back a yes or no.
 */
#include "switchkeywordpackets.h"

#include "jsonfields.h"

namespace protocol {

void SwitchKeyWordReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    setJsonNumber(json, "data/status", status);
}

void SwitchKeyWordRespPacket::readFields()
{
    // Here data is the answer to the change request, not the status that was sent.
    result = jsonIsTrue(json, "data");
}

SwitchKeyWordHttpRequestDelegate::SwitchKeyWordHttpRequestDelegate()
{
    setUrl(apiUrl("KeywordPcApiController/setKwdFilterStatus"));
}

} // namespace protocol
