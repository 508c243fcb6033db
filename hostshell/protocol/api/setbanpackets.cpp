/*
 * Sets only the endpoint; the inherited packets carry the fields and result.
 */
#include "setbanpackets.h"

namespace protocol {

SetBanHttpRequestDelegate::SetBanHttpRequestDelegate()
{
    setUrl(apiUrl("BlackListPcApiAction/setSilence"));
}

} // namespace protocol
