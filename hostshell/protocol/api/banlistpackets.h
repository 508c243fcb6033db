/*
 * Holds the page window on the way out and the page with its total on the way back; the caller
 * does the paging.
 */
#pragma once
// BlackListPcApiAction/list: one page of the room's banned viewers.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"
#include "baninfo.h"

#include <QList>

namespace protocol {

struct BanListReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 roomId = 0;
    quint32 anchorKxid = 0;
    quint32 offset = 0;
    // Sent even when left at 0, so set it before marshal().
    quint32 size = 0;
};

struct BanListRespPacket : HttpPacketBase {
    quint32 total = 0;
    QList<BanInfo> list;

protected:
    void readFields() override;
};

class BanListHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    BanListHttpRequestDelegate();
};

} // namespace protocol
