/*
 * Sets only the endpoint; request fields and reply parsing are inherited.
 */
#include "cancelbanpackets.h"

namespace protocol {

CancelBanHttpRequestDelegate::CancelBanHttpRequestDelegate()
{
    setUrl(apiUrl("BlackListPcApiAction/removeSilence"));
}

} // namespace protocol
