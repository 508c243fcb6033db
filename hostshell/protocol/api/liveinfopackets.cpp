/*
 * Sends a room's title and game together.
 */
#include "liveinfopackets.h"

#include "jsonfields.h"

namespace protocol {

void LiveInfoReqPacket::marshal()
{
    HttpPacketBase::marshal();
    // All three fields are written unconditionally, so an unset title goes out empty and an unset
    // gameId as 0.
    setJsonNumber(json, "data/roomId", roomId);
    setJsonString(json, "data/title", title);
    setJsonNumber(json, "data/gameId", gameId);
}

LiveInfoHttpRequestDelegate::LiveInfoHttpRequestDelegate()
{
    setUrl(apiUrl("LivePcApiController/updateRoomInfo"));
}

} // namespace protocol
