/*
 * The openssl program makes keys and certificates as files in the authority's temporary folder,
 * and they are read back into Qt's types. The constructor makes a self-signed authority;
 * issueServerCertificate() then has it sign one server certificate per call. A failed step throws
 * nothing: run() prints openssl's output and the caller is left with null certificates.
 * ScopedTrustedCertificates makes clients in this process trust such an authority through Qt's
 * default configuration.
 */
#include "testcertificates.h"

#include <QFile>
#include <QProcess>

#include <iostream>

namespace testsupport {

namespace {

constexpr int kOpensslTimeoutMs = 30000;

// An unreadable file gives an empty array, from which a null certificate or key is made.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Elliptic-curve keys: quick to make, accepted by every TLS backend.
const QStringList kNewKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

QSslConfiguration ServerIdentity::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // The server asks its clients for no certificate; how a client checks the server is not
    // touched by this.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

TestCertificateAuthority::TestCertificateAuthority(const QString& commonName)
{
    const QString dir = QString::fromStdString(m_dir.path());
    m_keyPath = dir + QStringLiteral("/ca.key");
    m_certificatePath = dir + QStringLiteral("/ca.pem");
    // With -x509, req writes a self-signed certificate and not a signing request.
    QStringList arguments = {QStringLiteral("req"), QStringLiteral("-x509")};
    arguments += kNewKey;
    // Verifiers accept a certificate as an issuer only if it is marked CA:TRUE and, where a key
    // usage is given, may sign certificates.
    arguments += {QStringLiteral("-keyout"), m_keyPath, QStringLiteral("-out"), m_certificatePath,
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName,
                  QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                  QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")};
    if (run(arguments))
        m_certificate = QSslCertificate(readAll(m_certificatePath), QSsl::Pem);
}

ServerIdentity TestCertificateAuthority::issueServerCertificate(const QStringList& altNames)
{
    ServerIdentity identity;
    if (!isValid())
        return identity;
    // The count keeps the files and serials of one authority apart: the first certificate gets
    // server1.* and serial 1001, the second server2.* and 1002.
    const QString base = QString::fromStdString(m_dir.path()) + QStringLiteral("/server") + QString::number(++m_issued);
    const QString keyPath = base + QStringLiteral(".key");
    const QString requestPath = base + QStringLiteral(".csr");
    const QString certificatePath = base + QStringLiteral(".pem");
    const QString extensionsPath = base + QStringLiteral(".ext");

    QFile extensions(extensionsPath);
    if (!extensions.open(QIODevice::WriteOnly))
        return identity;
    extensions.write("basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n");
    extensions.write("subjectAltName=" + altNames.join(QLatin1Char(',')).toUtf8() + "\n");
    // Closed first, so that the buffered text is in the file when openssl reads it.
    extensions.close();

    QStringList request = {QStringLiteral("req")};
    request += kNewKey;
    request += {QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), requestPath, QStringLiteral("-subj"),
                QStringLiteral("/CN=Velvane Test Server")};
    const QStringList sign = {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), requestPath,
                              QStringLiteral("-CA"), m_certificatePath, QStringLiteral("-CAkey"), m_keyPath,
                              QStringLiteral("-set_serial"), QString::number(1000 + m_issued), QStringLiteral("-days"),
                              QStringLiteral("2"), QStringLiteral("-extfile"), extensionsPath, QStringLiteral("-out"),
                              certificatePath};
    // In this order, as signing reads the request the first command writes; if that fails, the
    // second is not run.
    if (!run(request) || !run(sign))
        return identity;
    identity.certificate = QSslCertificate(readAll(certificatePath), QSsl::Pem);
    // The algorithm named here has to match kNewKey, or the key comes out null.
    identity.key = QSslKey(readAll(keyPath), QSsl::Ec, QSsl::Pem);
    return identity;
}

bool TestCertificateAuthority::run(const QStringList& arguments)
{
    QProcess openssl;
    // Merged, so that readAll() below also returns what openssl wrote to its standard error.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is false both when openssl could not be started and when it ran out of
    // time; a process still running is killed as the QProcess is destroyed.
    if (!openssl.waitForFinished(kOpensslTimeoutMs) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        std::cerr << "openssl " << arguments.join(QLatin1Char(' ')).toStdString() << " failed:\n"
                  << openssl.readAll().toStdString() << std::endl;
        return false;
    }
    return true;
}

ScopedTrustedCertificates::ScopedTrustedCertificates(const QList<QSslCertificate>& certificates)
    : m_previous(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration configuration = m_previous;
    // Added to the authorities already trusted, not put in their place.
    configuration.addCaCertificates(certificates);
    // Connections made from now on use this; existing ones keep their configuration.
    QSslConfiguration::setDefaultConfiguration(configuration);
}

ScopedTrustedCertificates::~ScopedTrustedCertificates()
{
    // Puts back the whole saved configuration, so scopes must end in reverse order, and other
    // changes to the default made meanwhile are undone too.
    QSslConfiguration::setDefaultConfiguration(m_previous);
}

} // namespace testsupport
