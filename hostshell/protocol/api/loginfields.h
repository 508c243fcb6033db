#pragma once
// The fields that the three login requests share, and the captcha picture
// of their replies.

#include "vvjsonrw.h"

#include <QImage>
#include <QString>

namespace protocol {

// How data/machine names the operating system.
enum class LoginMachine {
    WithWindowsPrefix = 1,  // "Windows <description>"
    DescriptionOnly = 2,    // "<description>"
};

// data/machine, appName, os, mac, utdid and version, in this order.
void writeLoginFields(VVJsonRW& json, LoginMachine machine, const QString& mac);

// data/data/captcha_image: base64 of a picture in any format Qt reads; a
// null image when it is missing or does not decode.
QImage captchaImageOf(const VVJsonRW& json);

} // namespace protocol
