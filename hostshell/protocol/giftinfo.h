#pragma once
// One gift of the platform's gift list.

#include <QString>

struct GiftInfo {
    quint32 id = 0;
    QString name;
    quint32 giftType = 0;
    quint32 payType = 0;
    quint32 goldPrice = 0;
    quint32 silverPrice = 0;
    QString description;
    quint32 weight = 0;
    QString logo;  // address of the gift's picture
    QString banner;
};
