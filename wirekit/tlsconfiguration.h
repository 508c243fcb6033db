#pragma once
// The TLS settings of every encrypted request.

#include <QSslConfiguration>

namespace wirekit {

// The process's default configuration with the peer's certificate chain and
// host name verified and only the platform's secure protocol versions.
// Certificate errors are never ignored.
QSslConfiguration verifiedTlsConfiguration();

} // namespace wirekit
