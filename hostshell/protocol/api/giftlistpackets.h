#pragma once
// GiftClientApiController/getGiftList: the platform's gifts.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"
#include "giftinfo.h"

#include <QList>

namespace protocol {

// No fields: the body is the common header alone.
struct GiftListReqPacket : HttpPacketBase {
};

struct GiftListRespPacket : HttpPacketBase {
    QList<GiftInfo> list;

protected:
    void readFields() override;
};

class GiftListHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    GiftListHttpRequestDelegate();
};

} // namespace protocol
