/*
 * Writes and reads what the ban requests share, so a change here reaches them all.
 */
#include "viewerbanpackets.h"

#include "jsonfields.h"

namespace protocol {

void ViewerBanReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/roomId", roomId);
    setJsonNumber(json, "data/anchorKxid", anchorKxid);
    setJsonNumber(json, "data/kxid", kxid);
}

void ViewerBanRespPacket::readFields()
{
    // Reads data itself as the yes or no.
    result = jsonIsTrue(json, "data");
}

} // namespace protocol
