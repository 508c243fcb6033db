#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed responses by path, one
// request per connection ("Connection: close"). Runs on the thread that owns
// it, inside that thread's Qt event loop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sends no Content-Length: the end of the body is the end of the connection.
        bool closeDelimited = false;
        // Holds the answer back this long.
        int delayMs = 0;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    // Listens on a free port of 127.0.0.1; false when that fails.
    bool listen();
    // The same over TLS with the given certificate and key (PEM).
    bool listenTls(const QByteArray& certificatePem, const QByteArray& keyPem);
    quint16 port() const;
    // "http://127.0.0.1:<port><path>", or https once listening with TLS.
    QString url(const QByteArray& path) const;

    void route(const QByteArray& path, const Response& response);
    // Requests seen for a path (query included in the path as sent).
    int requestCount(const QByteArray& path) const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& path);

    void adopt(QTcpServer* server);

    QTcpServer* m_server = nullptr;
    bool m_tls = false;
    QHash<QByteArray, Response> m_routes;
    QHash<QByteArray, int> m_counts;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace testsupport
