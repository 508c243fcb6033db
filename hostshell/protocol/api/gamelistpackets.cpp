/*
 * Fetches one page of games: the request sends offset and size, and the reply turns each element
 * of data/list into a GameInfo.
 */
#include "gamelistpackets.h"

#include "jsonfields.h"

namespace protocol {

void GameListReqPacket::marshal()
{
    HttpPacketBase::marshal();
    setJsonNumber(json, "data/offset", offset);
    setJsonNumber(json, "data/size", size);
}

void GameListRespPacket::readFields()
{
    total = jsonUnsigned(json, "data/total");
    const int count = json.getArraySize("data/list");
    for (int i = 0; i < count; ++i) {
        GameInfo game;
        game.gameId = jsonArrayUnsigned(json, "data/list", i, "gameId");
        game.gameName = jsonArrayText(json, "data/list", i, "gameName");
        // Adds to what the list already holds, so each page needs its own reply object.
        list.append(game);
    }
}

GameListHttpRequestDelegate::GameListHttpRequestDelegate()
{
    setUrl(apiUrl("GamePcApiController/list"));
}

} // namespace protocol
