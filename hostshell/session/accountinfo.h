#pragma once
// One remembered account. The password is never kept: "remember password"
// means that the service ticket of the last login is kept and used for a
// ticket login. The empty record stands for "not found".

#include <QString>

struct AccountInfo {
    QString account;  // the login name as typed
    QString serviceTicket;  // empty when not remembered
    bool rememberPassword = false;
    bool autoLogin = false;

    bool isEmpty() const { return account.isEmpty() && serviceTicket.isEmpty() && !rememberPassword && !autoLogin; }
};
