/*
 * Sets only the endpoint; body and yes-or-no reply are inherited.
 */
#include "banstatuspackets.h"

namespace protocol {

BanStatusHttpRequestDelegate::BanStatusHttpRequestDelegate()
{
    setUrl(apiUrl("BlackListPcApiAction/checkSilence"));
}

} // namespace protocol
