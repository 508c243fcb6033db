#pragma once
// GamePcApiController/list: one page of the platform's game list.

#include "httppacketbase.h"
#include "httprequestdelegatebase.h"
#include "gameinfo.h"

#include <QList>

namespace protocol {

struct GameListReqPacket : HttpPacketBase {
    void marshal() override;

    quint32 offset = 0;
    quint32 size = 0;
};

struct GameListRespPacket : HttpPacketBase {
    void unmarshal(const QByteArray& data) override;

    quint32 total = 0;
    QList<GameInfo> list;
};

class GameListHttpRequestDelegate : public HttpRequestDelegateBase {
public:
    GameListHttpRequestDelegate();
};

} // namespace protocol
