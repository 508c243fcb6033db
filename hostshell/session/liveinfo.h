#pragma once
// The room's title and game as last set by the live logic.

#include <QString>

struct LiveInfo {
    quint32 gameId = 0;
    QString title;
};
