#pragma once
// BlackListPcApiAction/removeSilence: lifts the ban of a viewer.

#include "httprequestdelegatebase.h"
#include "viewerbanpackets.h"

namespace protocol {

struct CancelBanReqPacket : ViewerBanReqPacket {};
struct CancelBanRespPacket : ViewerBanRespPacket {};

class CancelBanHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    CancelBanHttpRequestDelegate();
};

} // namespace protocol
