#pragma once
// The logged-in account and its anchor profile.

#include <QString>

struct UserInfo {
    quint32 uid = 0;  // account id ("kxid" in requests and logs)
    int fans = 0;
    int roomId = 0;  // 0 when the account has no room
    bool isAnchor = false;  // roomId > 0, set by the anchor reply
    QString nickname;
    QString avatar;  // address of the head image
    bool isMale = true;
};
