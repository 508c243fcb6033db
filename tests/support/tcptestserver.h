#pragma once
// A TCP server on loopback for tests that accepts, drops and refuses
// connections and records what its clients sent.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

class TcpTestServer : public QObject {
    Q_OBJECT
public:
    TcpTestServer();
    ~TcpTestServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one, later calls reuse the port.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    // Stops listening and drops every client: new attempts are refused.
    void refuse();
    // Closes every client connection and keeps listening.
    void dropClients();
    // Sends bytes to every connected client.
    void sendToClients(const QByteArray& bytes);

    int acceptedCount() const { return static_cast<int>(m_acceptedAtMs.size()); }
    // When each connection was accepted, in ms since the server was made.
    QList<qint64> acceptedAtMs() const { return m_acceptedAtMs; }
    int connectedCount() const;
    // Everything every client sent, in arrival order.
    QByteArray received() const { return m_received; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    void onNewConnection();

    QTcpServer* m_listener = nullptr;
    quint16 m_port = 0;
    QList<QPointer<QTcpSocket>> m_clients;
    QList<qint64> m_acceptedAtMs;
    QByteArray m_received;
    QElapsedTimer m_clock;
};

} // namespace testsupport
