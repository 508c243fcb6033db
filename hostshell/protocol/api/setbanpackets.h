#pragma once
// BlackListPcApiAction/setSilence: bans a viewer from the chat.

#include "httprequestdelegatebase.h"
#include "viewerbanpackets.h"

namespace protocol {

struct SetBanReqPacket : ViewerBanReqPacket {};
struct SetBanRespPacket : ViewerBanRespPacket {};

class SetBanHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    SetBanHttpRequestDelegate();
};

} // namespace protocol
