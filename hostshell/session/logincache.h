#pragma once
// The state of the account login. The captcha stays an image here; it becomes
// a pixmap only in the window that shows it.

#include <QImage>
#include <QString>

struct LoginCache {
    // Values of loginState.
    static constexpr int kNotLoggedIn = 0;
    static constexpr int kPending = 1;
    static constexpr int kLoggedIn = 2;
    // The local code of a login that was not sent because config.ini names
    // no usable live endpoint while [Test] on=1 (endpointsettings.h).
    static constexpr const char* kNoEndpointCode = "8222109";

    int loginState = kNotLoggedIn;
    int permitType = 0;
    QString errorCode;  // status text of the last login reply, or a local code such as "8222108"
    QString serviceTicket;  // kept in memory only
    QString captchaId;
    QImage captchaImage;
};
