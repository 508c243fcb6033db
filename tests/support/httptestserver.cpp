/*
 * Parses HTTP requests from a per-connection buffer and writes back what the test's handler
 * returns. Socket data reaches onReadyRead, which appends it to the buffer. serveNext cuts one
 * complete request off the front, records it and asks the handler, and answer then writes the
 * reply, at once or from a timer. The waiting flag keeps replies on a connection in request order:
 * while it is set, new bytes are only buffered. After an ordinary reply, answer clears the flag
 * and calls serveNext again for a request already received.
 */
#include "httptestserver.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

HttpTestServer::HttpTestServer() : m_listener(std::make_unique<QTcpServer>()) {}

HttpTestServer::HttpTestServer(const ServerIdentity& identity)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(identity.serverConfiguration());
    // This signal comes from the listener itself, because a connection whose handshake fails is
    // not handed out by nextPendingConnection and so is not in m_connectionCount.
    connect(server.get(), &QSslServer::errorOccurred, this, [this](QSslSocket*, QAbstractSocket::SocketError) {
        ++m_failedHandshakes;
    });
    m_listener = std::move(server);
    m_tls = true;
}

HttpTestServer::~HttpTestServer()
{
    // Open sockets are dropped while the members their signal handlers use still exist; an entry
    // whose socket is already deleted holds null.
    for (const auto& connection : std::as_const(m_connections)) {
        if (connection->socket)
            connection->socket->abort();
    }
}

bool HttpTestServer::listen()
{
    // Connected before listening, so that no early connection is missed. Port 0 lets the system
    // choose, which means port() and url() are meaningful only after this succeeds.
    connect(m_listener.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpTestServer::onNewConnection);
    return m_listener->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpTestServer::port() const { return m_listener->serverPort(); }

QString HttpTestServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(pathAndQuery);
}

void HttpTestServer::setHandler(Handler handler) { m_handler = std::move(handler); }

void HttpTestServer::onNewConnection()
{
    // One signal may stand for several queued connections, so the queue is drained.
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        ++m_connectionCount;
        // The listener owns the sockets it hands out; taking them over ties their lifetime to this
        // object instead.
        socket->setParent(this);
        // Held by shared pointer so that the address find() returns stays valid when the list
        // grows.
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

HttpTestServer::Connection* HttpTestServer::find(QTcpSocket* socket)
{
    for (const auto& connection : std::as_const(m_connections)) {
        if (connection->socket == socket)
            return connection.get();
    }
    return nullptr;
}

void HttpTestServer::onReadyRead(QTcpSocket* socket)
{
    Connection* connection = find(socket);
    if (!connection)
        return;
    connection->buffer += socket->readAll();
    serveNext(*connection);
}

void HttpTestServer::serveNext(Connection& connection)
{
    if (connection.waiting)
        return;
    const int headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    HttpExchange exchange;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes
    // from the request line and header values.
    const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    exchange.method = requestLine.value(0);
    exchange.target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        // A line without a name before its colon is ignored. Names are stored in lower case, and a
        // repeated header keeps its last value.
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            exchange.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const int bodyLength = exchange.headers.value("content-length", "0").toInt();
    // The 4 is the blank line's CR LF CR LF. With headerEnd at 40 and a 10-byte body, 54 bytes
    // must be there; until then the buffer stays untouched and the next read parses it afresh.
    if (connection.buffer.size() < headerEnd + 4 + bodyLength)
        return;
    exchange.body = connection.buffer.mid(headerEnd + 4, bodyLength);
    // Only this request's bytes go; what follows belongs to the next one.
    connection.buffer.remove(0, headerEnd + 4 + bodyLength);
    m_requests.append(exchange);

    HttpAnswer reply;
    reply.body = "ok";
    if (m_handler)
        reply = m_handler(exchange);
    if (reply.mode == HttpAnswer::Mode::Never)
        return;  // the connection stays open and silent
    connection.waiting = true;
    // The client may disconnect during the delay and the socket be deleted, so the timer holds a
    // guarded pointer that turns null.
    QPointer<QTcpSocket> socket = connection.socket;
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, [this, socket, reply] { answer(socket, reply); });
    else
        answer(socket, reply);
}

void HttpTestServer::answer(QPointer<QTcpSocket> socket, const HttpAnswer& reply)
{
    if (!socket)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (reply.mode != HttpAnswer::Mode::CloseDelimited)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (reply.mode == HttpAnswer::Mode::CloseDelimited) {
        socket->write(head + "Connection: close\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
        ++m_answered;
        return;
    }
    head += "Connection: keep-alive\r\n\r\n";
    // Content-Length already announces the full size: a 5-byte body is announced as 5 and sent as
    // 2. The reply is not counted as answered, and waiting stays set, so nothing more is served on
    // this connection.
    if (reply.mode == HttpAnswer::Mode::CutShort) {
        socket->write(head + reply.body.left(reply.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + reply.body);
    ++m_answered;
    if (Connection* connection = find(socket)) {
        connection->waiting = false;
        serveNext(*connection);
    }
}

} // namespace testsupport
