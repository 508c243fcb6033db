/*
 * Builds the client description shared by the login requests and decodes their captcha picture.
 * Callers run their base marshal() first, then pass in the MAC text they want sent.
 */
#include "loginfields.h"

#include "clientfacts.h"
#include "endpointsettings.h"
#include "jsonfields.h"

namespace protocol {

void writeLoginFields(VVJsonRW& json, LoginMachine machine, const QString& mac)
{
    // The platform knows this client by these words; they stay as it expects.
    const QString description = osDescription();
    // For the description "10 Pro" the prefixed form is "Windows 10 Pro", the other just "10 Pro".
    setJsonString(json, "data/machine",
                  machine == LoginMachine::WithWindowsPrefix ? QStringLiteral("Windows %1").arg(description) : description);
    setJsonString(json, "data/appName", QStringLiteral("TavixPCVelvane"));
    setJsonString(json, "data/os", QStringLiteral("Windows"));
    setJsonString(json, "data/mac", mac);
    setJsonString(json, "data/utdid", getSingleInstanceUuid());
    setJsonString(json, "data/version", installedVersion());
}

QImage captchaImageOf(const VVJsonRW& json)
{
    const QByteArray base64 = jsonBytes(json, "data/data/captcha_image");
    QImage image;
    // Without data, decoding is skipped and the image stays null.
    if (!base64.isEmpty())
        image.loadFromData(QByteArray::fromBase64(base64));
    return image;
}

} // namespace protocol
