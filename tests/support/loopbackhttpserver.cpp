/*
 * Looks up a fixed response by the request's path and closes the connection after sending it.
 * onReadyRead collects bytes in m_pending until the headers are complete, counts the path, and
 * calls answer directly or after the route's delay. Request bodies are not waited for or
 * interpreted. The listener is replaceable: adopt swaps it and connects its signal, which is how
 * listenTls turns the plain server into a TLS one.
 */
#include "loopbackhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

namespace {
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    adopt(new QTcpServer(this));
}

void LoopbackHttpServer::adopt(QTcpServer* server)
{
    // Deleting the old listener also closes its port, so a plain server that was already listening
    // stops when TLS takes over.
    delete m_server;
    m_server = server;
    // Emitted once a connection is ready for use: for TLS, after the handshake.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool LoopbackHttpServer::listenTls(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    const QSslCertificate certificate(certificatePem, QSsl::Pem);
    const QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    // Checked before the swap, so unusable PEM data leaves the current listener in place. The key
    // is read as RSA; a key of another type comes out null.
    if (certificate.isNull() || key.isNull())
        return false;
    auto* server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // Clients are not asked for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    adopt(server);
    m_tls = true;
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QString LoopbackHttpServer::url(const QByteArray& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(QString::fromLatin1(path));
}

void LoopbackHttpServer::route(const QByteArray& path, const Response& response)
{
    m_routes.insert(path, response);
}

int LoopbackHttpServer::requestCount(const QByteArray& path) const
{
    return m_counts.value(path, 0);
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Drops the partial request of a client that left early. The pointer serves only as a key
        // here, as the socket is already being destroyed.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    // The path is matched exactly as sent: "GET /a?x=1 HTTP/1.1" looks up "/a?x=1", not "/a". A
    // request line without a second word falls back to "/".
    const QByteArray path = parts.size() >= 2 ? parts.at(1) : QByteArray("/");
    // This ends the life of the buffer reference above; requestLine and path are copies and stay
    // usable.
    m_pending.remove(socket);
    // Later bytes, such as a request body, must not be taken for another request on this
    // connection.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    ++m_counts[path];

    // An unknown path yields a default Response with no delay, so its 404 goes out at once.
    const int delayMs = m_routes.value(path).delayMs;
    if (delayMs <= 0) {
        answer(socket, path);
        return;
    }
    // The client may be gone when the timer fires; the guarded pointer is null then and no answer
    // is written.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(delayMs, this, [this, guarded, path] {
        if (guarded)
            answer(guarded, path);
    });
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const QByteArray& path)
{
    Response response;
    // The route is looked up when answering, so a change made during the delay takes effect.
    if (m_routes.contains(path)) {
        response = m_routes.value(path);
    } else {
        response.status = 404;
        response.contentType = "text/plain";
        response.body = "not found";
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    if (!response.closeDelimited)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(response.body);
    // Qt sends what is still queued before it closes, so the body is not cut off. With
    // closeDelimited this close is also what marks the body's end.
    socket->disconnectFromHost();
}

} // namespace testsupport
