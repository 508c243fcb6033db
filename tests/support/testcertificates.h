#pragma once
// A certificate authority and server certificates made for one test run by
// the openssl command line, in a temporary folder.

#include "tempdir.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ServerIdentity {
    QSslCertificate certificate;
    QSslKey key;
    bool isValid() const { return !certificate.isNull() && !key.isNull(); }
    // Server-side TLS settings presenting this identity.
    QSslConfiguration serverConfiguration() const;
};

class TestCertificateAuthority {
public:
    // Makes the authority's key and self-signed certificate under the given name.
    explicit TestCertificateAuthority(const QString& commonName = QStringLiteral("Velvane Test CA"));

    bool isValid() const { return !m_certificate.isNull(); }
    QSslCertificate certificate() const { return m_certificate; }

    // A server certificate signed by this authority, valid for the names
    // given as subjectAltName entries ("DNS:localhost", "IP:127.0.0.1").
    ServerIdentity issueServerCertificate(const QStringList& altNames);

private:
    bool run(const QStringList& arguments);

    TempDir m_dir;
    QString m_keyPath;
    QString m_certificatePath;
    QSslCertificate m_certificate;
    int m_issued = 0;
};

// Adds certificates to the process's default TLS configuration for a scope
// (the trust store every verified request starts from).
class ScopedTrustedCertificates {
public:
    explicit ScopedTrustedCertificates(const QList<QSslCertificate>& certificates);
    ~ScopedTrustedCertificates();
    ScopedTrustedCertificates(const ScopedTrustedCertificates&) = delete;
    ScopedTrustedCertificates& operator=(const ScopedTrustedCertificates&) = delete;

private:
    QSslConfiguration m_previous;
};

} // namespace testsupport
