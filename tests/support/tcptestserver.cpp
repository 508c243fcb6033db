/*
 * Everything runs on Qt's event loop: the listener's signal leads to onNewConnection(), which
 * takes over each waiting socket, notes the time and adds what it sends to m_received. Clients are
 * kept as QPointer, which turns null when a socket is deleted, so each use tests it first.
 */
#include "tcptestserver.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

TcpTestServer::TcpTestServer() { m_clock.start(); }

TcpTestServer::~TcpTestServer() { refuse(); }

bool TcpTestServer::listen(quint16 port)
{
    // Already listening: the port asked for is not looked at.
    if (m_listener)
        return true;
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &TcpTestServer::onNewConnection);
    // m_port outlives refuse(), so a plain listen() returns to the port clients know.
    if (!m_listener->listen(QHostAddress::LocalHost, port ? port : m_port)) {
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    m_port = m_listener->serverPort();
    return true;
}

void TcpTestServer::refuse()
{
    delete m_listener;
    m_listener = nullptr;
    dropClients();
}

void TcpTestServer::dropClients()
{
    for (const QPointer<QTcpSocket>& client : std::as_const(m_clients)) {
        if (client) {
            client->abort();
            // Deleted later, as the call may come from one of the socket's own signals.
            client->deleteLater();
        }
    }
    m_clients.clear();
}

void TcpTestServer::sendToClients(const QByteArray& bytes)
{
    for (const QPointer<QTcpSocket>& client : std::as_const(m_clients)) {
        if (client)
            client->write(bytes);
    }
}

int TcpTestServer::connectedCount() const
{
    int count = 0;
    for (const QPointer<QTcpSocket>& client : m_clients) {
        if (client && client->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void TcpTestServer::onNewConnection()
{
    while (QTcpSocket* client = m_listener->nextPendingConnection()) {
        // The listener owns its sockets at first; without a new parent, deleting it in refuse()
        // would delete them too.
        client->setParent(this);
        m_acceptedAtMs.append(m_clock.elapsed());
        m_clients.append(client);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { m_received += client->readAll(); });
    }
}

} // namespace testsupport
