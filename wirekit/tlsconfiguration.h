#pragma once
// The trust of every encrypted request: the system's certificate
// authorities (curl's own store) and those the process added to Qt's
// default TLS configuration, the one trust list of the process.

#include <QByteArray>

namespace wirekit {

// The certificate authorities added to Qt's default TLS configuration, in
// PEM; empty when there are none beyond the system's.
QByteArray addedCertificateAuthoritiesPem();

} // namespace wirekit
