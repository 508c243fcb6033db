#include "tlsconfiguration.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace wirekit {

QByteArray addedCertificateAuthoritiesPem()
{
    // Qt loads the system's authorities on demand, so its default list holds
    // only what was added; the PEM is made again only when the list changes.
    static QList<QSslCertificate> madeFrom;
    static QByteArray pem;
    const QList<QSslCertificate> authorities = QSslConfiguration::defaultConfiguration().caCertificates();
    if (authorities != madeFrom) {
        pem.clear();
        for (const QSslCertificate& authority : authorities)
            pem += authority.toPem();
        madeFrom = authorities;
    }
    return pem;
}

} // namespace wirekit
