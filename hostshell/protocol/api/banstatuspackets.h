#pragma once
// BlackListPcApiAction/checkSilence: whether a viewer is banned.

#include "httprequestdelegatebase.h"
#include "viewerbanpackets.h"

namespace protocol {

struct BanStatusReqPacket : ViewerBanReqPacket {};
struct BanStatusRespPacket : ViewerBanRespPacket {};

class BanStatusHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    BanStatusHttpRequestDelegate();
};

} // namespace protocol
