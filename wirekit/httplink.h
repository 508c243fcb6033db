#pragma once
// One connection to one server, plain or over verified TLS, that carries one
// request at a time and reads its reply within the bounds of an
// HttpReplyReader. A link whose reply ended cleanly may carry the next
// request to the same server; one that failed, was refused or aborted is
// closed at once and never used again. Runs on the thread that owns it
// (the GUI thread), event driven: the host lookup, the connect, the
// handshake and every read happen in the background of its event loop.

#include "httpreplyreader.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QTcpSocket;

namespace wirekit {

// The bytes of a request to `target` (its path and query), HTTP/1.1. A
// POST carries Content-Length and `body`, a GET neither; an empty
// contentType sends no Content-Type.
struct HttpRequestHead {
    QByteArray method = "GET";
    QByteArray contentType;
    QByteArray body;
    bool keepAlive = true;
};
QByteArray httpRequestBytes(const QUrl& target, const HttpRequestHead& head);

class HttpLink : public QObject {
    Q_OBJECT
public:
    // A link to the server (scheme, host and port) of `target`; nothing is
    // connected before the first send().
    explicit HttpLink(const QUrl& target, QObject* parent = nullptr);
    // Closes the connection at once; no finished().
    ~HttpLink() override;

    // Whether the link goes to the server of `target` and can take a
    // request now: it carries none, and it is unused or kept alive.
    bool canCarry(const QUrl& target) const;
    // Whether a reply came over this link before: its connection was kept.
    bool wasKept() const { return m_carried > 0; }

    // Connects when needed and sends `request`; finished() follows, never
    // inside this call. One request at a time.
    void send(const QByteArray& request, HttpReplyReader::Limits limits);
    // Closes the connection at once; the link carries nothing more and the
    // running request ends without finished(), except one that send()
    // failed at once: its finished() is queued already, so a receiver that
    // must not hear of it disconnects first.
    void abort();

    // The outcome, valid from finished() on.
    const HttpReplyReader& reply() const { return *m_reader; }
    HttpReplyReader& reply() { return *m_reader; }
    bool succeeded() const;
    // The socket's error when the transfer failed (UnknownSocketError when
    // it did not fail there).
    QAbstractSocket::SocketError socketError() const { return m_socketError; }
    // Why the transfer failed, without the URL: a socket error's name
    // (ConnectionRefusedError, SslHandshakeFailedError, ...) or the
    // reader's refusal ("reply header too large", "reply too large",
    // "malformed reply", RemoteHostClosedError for a cut reply); empty when
    // the reply is complete.
    QString failureText() const;

signals:
    // The first bytes of the reply arrived.
    void receiving();
    // The request ended: complete, refused or failed.
    void finished();

private:
    enum class State { Unconnected, Connecting, Idle, Busy, Closed };

    void connectSocket();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void end();
    void close();

    QString m_scheme;
    QString m_host;
    quint16 m_port = 0;
    State m_state = State::Unconnected;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<HttpReplyReader> m_reader;
    QByteArray m_request;
    QByteArray m_readPiece;  // what each read from the socket lands in, made once
    QAbstractSocket::SocketError m_socketError = QAbstractSocket::UnknownSocketError;
    bool m_failed = false;
    bool m_inSend = false;
    int m_carried = 0;
    QTimer m_idleTimer;
};

} // namespace wirekit
