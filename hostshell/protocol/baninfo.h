#pragma once
// One viewer banned from a room's chat.

#include <QString>

struct BanInfo {
    quint32 roomId = 0;
    quint32 kxid = 0;  // the banned viewer
    QString nickName;
};
