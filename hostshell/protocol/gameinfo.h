#pragma once
// One game of the platform's game list.

#include <QString>

struct GameInfo {
    quint32 gameId = 0;
    QString gameName;
};
