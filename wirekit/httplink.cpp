/*
 * Builds HTTP/1.1 requests and carries them, one at a time, over a socket driven by its signals.
 * send() moves the link from Unconnected to Connecting, or from Idle straight to Busy;
 * onReadyRead() feeds the reply to the HttpReplyReader, and end() leaves the link Idle or Closed
 * and reports finished(). The socket handlers look at m_state first, so a signal that no longer
 * fits the state is ignored or closes an idle link. Closed is final: send() and canCarry() both
 * turn it down.
 */
#include "httplink.h"

#include "tlsconfiguration.h"

#include <QMetaEnum>
#include <QSslSocket>
#include <QTcpSocket>

namespace wirekit {

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
// What one read() takes from the socket's buffer.
constexpr qsizetype kReadPieceBytes = 64 * 1024;

bool isHttps(const QString& scheme)
{
    return scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int defaultPort(const QString& scheme)
{
    return isHttps(scheme) ? kHttpsPort : kHttpPort;
}

// An IPv6 host needs brackets to set its colons apart from the port's: host ::1 with port 8080
// gives [::1]:8080. A port that is absent (-1) or the scheme's default is left out, so https with
// port 443 sends the bare host.
QByteArray hostHeader(const QUrl& target)
{
    QByteArray host = target.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = target.port();
    if (port >= 0 && port != defaultPort(target.scheme()))
        host += ':' + QByteArray::number(port);
    return host;
}

const char* refusalText(HttpReplyReader::Refusal refusal)
{
    switch (refusal) {
    case HttpReplyReader::Refusal::None: return "no reply";
    case HttpReplyReader::Refusal::HeaderTooLarge: return "reply header too large";
    case HttpReplyReader::Refusal::BodyTooLarge: return "reply too large";
    case HttpReplyReader::Refusal::Malformed: return "malformed reply";
    // As a socket that closed in the middle says it.
    case HttpReplyReader::Refusal::CutShort: return "RemoteHostClosedError";
    }
    return "no reply";
}

} // namespace

QByteArray httpRequestBytes(const QUrl& target, const HttpRequestHead& head)
{
    QByteArray resource = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (resource.isEmpty() || resource.front() != '/')
        resource.prepend('/');
    // The comparison is case-sensitive, and with any other method head.body is ignored.
    const bool post = head.method == "POST";
    QByteArray bytes;
    bytes.reserve(256 + resource.size() + (post ? head.body.size() : 0));
    bytes += head.method + ' ' + resource + " HTTP/1.1\r\n";
    bytes += "Host: " + hostHeader(target) + "\r\n";
    if (!head.contentType.isEmpty())
        bytes += "Content-Type: " + head.contentType + "\r\n";
    if (post)
        bytes += "Content-Length: " + QByteArray::number(head.body.size()) + "\r\n";
    // Bodies come as the server stores them (the platform's are gzip of their own).
    bytes += "Accept-Encoding: identity\r\n";
    bytes += head.keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    // The second line break ends the header, so a new header line has to be added above this one.
    bytes += "User-Agent: Mozilla/5.0\r\n\r\n";
    if (post)
        bytes += head.body;
    return bytes;
}

HttpLink::HttpLink(const QUrl& target, QObject* parent)
    : QObject(parent),
      m_scheme(target.scheme().toLower()),
      m_host(target.host()),
      m_port(static_cast<quint16>(target.port(defaultPort(target.scheme())))),
      m_reader(std::make_unique<HttpReplyReader>())
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(tuning::kIdleConnectionMs);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Idle)
            close();
    });
}

HttpLink::~HttpLink()
{
    close();
}

bool HttpLink::canCarry(const QUrl& target) const
{
    return (m_state == State::Unconnected || m_state == State::Idle) && target.scheme().toLower() == m_scheme &&
           target.host().compare(m_host, Qt::CaseInsensitive) == 0 &&
           target.port(defaultPort(target.scheme())) == m_port;
}

bool HttpLink::succeeded() const
{
    return !m_failed && m_reader->result() == HttpReplyReader::Result::Complete;
}

QString HttpLink::failureText() const
{
    // A socket failure is named first, since the reader would then know only that its reply is
    // incomplete.
    if (m_failed) {
        const char* name = QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(m_socketError);
        return name ? QString::fromLatin1(name) : QStringLiteral("socket error %1").arg(int(m_socketError));
    }
    if (m_reader->result() == HttpReplyReader::Result::Complete)
        return {};
    return QString::fromLatin1(refusalText(m_reader->refusal()));
}

void HttpLink::send(const QByteArray& request, HttpReplyReader::Limits limits)
{
    // A refused call emits no finished(), so ask canCarry() beforehand.
    if (m_state != State::Unconnected && m_state != State::Idle) {
        qWarning("HttpLink::send refused: the link carries a request or is closed");
        return;
    }
    m_request = request;
    // Each request gets a new reader, which ends the previous reply: references taken from reply()
    // are invalid from here on.
    m_reader = std::make_unique<HttpReplyReader>(limits);
    m_socketError = QAbstractSocket::UnknownSocketError;
    m_failed = false;
    m_idleTimer.stop();
    // The socket may report a failure while it is still being called below. The flag makes end()
    // queue finished() then, so that it arrives after send() has returned.
    m_inSend = true;
    // A kept connection can take the request at once; a new one gets it in onConnected().
    if (m_state == State::Idle) {
        m_state = State::Busy;
        m_socket->write(m_request);
    } else {
        m_state = State::Connecting;
        connectSocket();
    }
    m_inSend = false;
}

void HttpLink::abort()
{
    close();
}

void HttpLink::connectSocket()
{
    if (isHttps(m_scheme)) {
        auto* socket = new QSslSocket;
        socket->setSslConfiguration(verifiedTlsConfiguration());
        m_socket.reset(socket);
        // For TLS the link waits for encrypted() and not for connected(), so the request is
        // written only after the handshake has succeeded.
        connect(socket, &QSslSocket::encrypted, this, &HttpLink::onConnected);
    } else {
        m_socket = std::make_unique<QTcpSocket>();
        connect(m_socket.get(), &QTcpSocket::connected, this, &HttpLink::onConnected);
    }
    // Bounds what one turn of the event loop takes in, and what waits unread.
    m_socket->setReadBufferSize(tuning::kReadChunkBytes);
    // The signals are connected before the connection is started, so that an error reported at
    // once is not missed.
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &HttpLink::onReadyRead);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &HttpLink::onDisconnected);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &HttpLink::onSocketError);
    if (auto* secure = qobject_cast<QSslSocket*>(m_socket.get()))
        secure->connectToHostEncrypted(m_host, m_port);
    else
        m_socket->connectToHost(m_host, m_port);
}

void HttpLink::onConnected()
{
    if (m_state != State::Connecting)
        return;
    m_state = State::Busy;
    m_socket->write(m_request);
}

void HttpLink::onReadyRead()
{
    if (m_state == State::Idle) {
        close();  // a server that talks out of turn gets no further request
        return;
    }
    if (m_state != State::Busy)
        return;
    if (m_readPiece.isEmpty())
        m_readPiece.resize(kReadPieceBytes);
    QByteArray& piece = m_readPiece;
    // If 150 KB are waiting, they are read as pieces of 64, 64 and 22 KB, all through the same
    // buffer.
    while (m_socket->bytesAvailable() > 0) {
        const qint64 read = m_socket->read(piece.data(), piece.size());
        if (read <= 0)
            break;
        if (!m_reader->hasStarted()) {
            // A receiver may call abort() here, which releases m_socket, so the state is checked
            // again before anything else is touched.
            Q_EMIT receiving();
            if (m_state != State::Busy)
                return;  // aborted by a receiver
        }
        if (m_reader->feed(piece.constData(), read) != HttpReplyReader::Result::NeedMore) {
            // No further turn of the loop after end(): the socket may be gone, or a receiver of
            // finished() may have sent the next request.
            end();
            return;
        }
    }
}

void HttpLink::onDisconnected()
{
    if (m_state == State::Idle) {
        close();
        return;
    }
    if (m_state == State::Connecting) {
        m_failed = true;
        // A close during connecting may come without an error of its own; this gives failureText()
        // a name to report.
        if (m_socketError == QAbstractSocket::UnknownSocketError)
            m_socketError = QAbstractSocket::RemoteHostClosedError;
        end();
        return;
    }
    if (m_state != State::Busy)
        return;
    // What arrived before the close still counts.
    onReadyRead();
    // The last bytes may have completed the reply, in which case end() has already run and must
    // not run again for it.
    if (m_state != State::Busy)
        return;
    // Tells the reader that nothing more will come, so that it can settle on a complete reply or a
    // cut one.
    m_reader->finish();
    end();
}

void HttpLink::onSocketError(QAbstractSocket::SocketError error)
{
    if (m_state == State::Idle) {
        close();
        return;
    }
    if (m_state != State::Busy && m_state != State::Connecting)
        return;
    // The close of a reply's connection is the reply's business: it ends a
    // body that runs until the close, or cuts another short.
    if (error == QAbstractSocket::RemoteHostClosedError && m_state == State::Busy) {
        // Goes through onDisconnected() so that bytes still in the buffer are read before the
        // reply is judged.
        onDisconnected();
        return;
    }
    m_socketError = error;
    m_failed = true;
    end();
}

void HttpLink::end()
{
    // The state is settled before finished() is emitted, so a receiver may send the next request
    // from its slot. m_carried counts only replies that left the connection open, which is what
    // wasKept() reports.
    if (succeeded() && m_reader->keepsConnection()) {
        m_state = State::Idle;
        ++m_carried;
        m_idleTimer.start();
    } else {
        close();
    }
    if (m_inSend)
        QMetaObject::invokeMethod(this, &HttpLink::finished, Qt::QueuedConnection);
    else
        Q_EMIT finished();
}

void HttpLink::close()
{
    m_state = State::Closed;
    m_idleTimer.stop();
    // Releasing the pointer first makes a second close() harmless, as when the destructor follows
    // abort(). The disconnect has to precede socket->abort(), which can emit disconnected() at
    // once and would lead back into the handlers.
    if (QTcpSocket* socket = m_socket.release()) {
        disconnect(socket, nullptr, this, nullptr);
        // The descriptor goes now; the object once its own signal, which may
        // be running this, has returned.
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace wirekit
