#include "tlsconfiguration.h"

namespace wirekit {

QSslConfiguration verifiedTlsConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    return configuration;
}

} // namespace wirekit
