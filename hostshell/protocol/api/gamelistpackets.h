/*
 * The request selects a window by offset and size; the reply carries that page and a separate
 * total for the caller's paging.
 */
#pragma once
// GamePcApiController/list: one page of the platform's game list.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"
#include "gameinfo.h"

#include <QList>

namespace protocol {

struct GameListReqPacket : HttpPacketBase {
    void marshal() override;

    // With size 20, the third page starts at offset 40.
    quint32 offset = 0;
    quint32 size = 0;
};

struct GameListRespPacket : HttpPacketBase {
    quint32 total = 0;
    QList<GameInfo> list;

protected:
    void readFields() override;
};

class GameListHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    GameListHttpRequestDelegate();
};

} // namespace protocol
