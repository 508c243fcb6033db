#pragma once
// A small HTTP/1.1 server on loopback for tests, plain or over TLS. It keeps
// connections alive, records every request and answers as the test's
// handler says: at once, late, never, or cut short.

#include "testcertificates.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct HttpExchange {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
};

struct HttpAnswer {
    enum class Mode {
        Reply,     // a complete reply
        Never,     // read the request, answer nothing
        CutShort,  // announce the whole body, send half of it and close
        CloseDelimited,  // no length: the body ends when the server closes
    };
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    Mode mode = Mode::Reply;
};

class HttpTestServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpExchange&)>;

    // Plain HTTP; with an identity, HTTPS presenting it.
    HttpTestServer();
    explicit HttpTestServer(const ServerIdentity& identity);
    ~HttpTestServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port><path>" (https with an identity).
    QString url(const QString& pathAndQuery) const;

    // Without a handler every request gets 200 "ok".
    void setHandler(Handler handler);

    QList<HttpExchange> requests() const { return m_requests; }
    int connectionCount() const { return m_connectionCount; }
    // Requests answered so far (replies written completely).
    int answeredCount() const { return m_answered; }
    // TLS handshakes the server saw fail.
    int failedHandshakes() const { return m_failedHandshakes; }

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        bool waiting = false;  // a request is being answered
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void serveNext(Connection& connection);
    void answer(QPointer<QTcpSocket> socket, const HttpAnswer& answer);
    Connection* find(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_listener;
    bool m_tls = false;
    Handler m_handler;
    QList<std::shared_ptr<Connection>> m_connections;
    QList<HttpExchange> m_requests;
    int m_connectionCount = 0;
    int m_answered = 0;
    int m_failedHandshakes = 0;
};

} // namespace testsupport
