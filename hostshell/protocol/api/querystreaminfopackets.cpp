/*
 * Asks for a streamer's push address and code by kxid, not by room.
 */
#include "querystreaminfopackets.h"

#include "jsonfields.h"

namespace protocol {

void QueryStreamInfoReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/kxid", kxid);
}

void QueryStreamInfoRespPacket::readFields()
{
    // Read without an isSuccess() test; the caller checks the result before using either text.
    pushCode = jsonText(json, "data/pushCode");
    pushUrl = jsonText(json, "data/pushUrl");
}

QueryStreamInfoHttpRequestDelegate::QueryStreamInfoHttpRequestDelegate()
{
    setUrl(apiUrl("LivePcApiController/getPushInfo"));
}

} // namespace protocol
