/*
 * Sends the wanted broadcast state and reads back the state with the push address and code.
 */
#include "switchlivepackets.h"

#include "jsonfields.h"

namespace protocol {

void SwitchLiveReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/kxid", kxid);
    setJsonNumber(json, "data/status", status);
}

void SwitchLiveRespPacket::readFields()
{
    // Read from the reply, not copied from the request, so the two can be compared.
    status = jsonUnsigned(json, "data/status");
    pushUrl = jsonText(json, "data/pushUrl");
    pushCode = jsonText(json, "data/pushCode");
}

SwitchLiveHttpRequestDelegate::SwitchLiveHttpRequestDelegate()
{
    setUrl(apiUrl("LivePcApiController/liveSetting"));
}

} // namespace protocol
