#include "tcpconnection.h"

#include "wirekittuning.h"

#include <QList>
#include <QtDebug>

namespace {
constexpr unsigned int kMaxPort = 65535;
}

class TcpConnectionPrivate {
public:
    TcpConnectionPrivate(TcpConnection* owner, std::unique_ptr<ReconnectClock> clock)
        : owner(owner), checkConnectionTimer(clock ? std::move(clock) : timerReconnectClock(owner))
    {
    }

    // Every retry waits the reconnect delay.
    void startRetrying() { checkConnectionTimer->start(wirekit::tuning::kReconnectDelayMs); }

    TcpConnection* owner;
    bool stopReconnecting = false;
    QString host;
    unsigned int port = 0;
    QList<QByteArray> sendQueue;
    std::unique_ptr<ReconnectClock> checkConnectionTimer;
};

TcpConnection::TcpConnection(QObject* parent, std::unique_ptr<ReconnectClock> clock)
    : QTcpSocket(parent), m_d(std::make_unique<TcpConnectionPrivate>(this, std::move(clock)))
{
    connect(this, &QAbstractSocket::disconnected, this, &TcpConnection::on_tcp_disconnected);
    connect(this, &QAbstractSocket::errorOccurred, this, &TcpConnection::on_tcp_error);
    connect(this, &QAbstractSocket::connected, this, &TcpConnection::on_tcp_connected);
    connect(this, &QIODevice::readyRead, this, &TcpConnection::on_tcp_readyRead);
    m_d->checkConnectionTimer->setTick([this] { on_checkConnectionTimer_timeout(); });
}

TcpConnection::~TcpConnection()
{
    m_d->stopReconnecting = true;
    m_d->checkConnectionTimer->stop();
    abort();
}

void TcpConnection::tcp_connect(const QString& host, unsigned int port)
{
    m_d->host = host;
    m_d->port = port;
    _connect();
}

void TcpConnection::tcp_disconnect(bool stopReconnecting)
{
    m_d->stopReconnecting = stopReconnecting;
    if (stopReconnecting)
        m_d->checkConnectionTimer->stop();
    abort();
    if (!stopReconnecting)
        m_d->startRetrying();
}

void TcpConnection::tcp_send(const QByteArray& packet)
{
    if (m_d->sendQueue.size() > wirekit::tuning::kMaxQueuedPackets) {
        qWarning("TcpConnection::tcp_send queue full (%d packets waiting), packet dropped",
                 static_cast<int>(m_d->sendQueue.size()));
        return;
    }
    m_d->sendQueue.append(packet);
    _send();
}

bool TcpConnection::tcp_isConnected() const
{
    return state() == QAbstractSocket::ConnectedState;
}

int TcpConnection::queuedPacketCount() const
{
    return static_cast<int>(m_d->sendQueue.size());
}

void TcpConnection::_connect()
{
    if (state() != QAbstractSocket::UnconnectedState || m_d->host.isEmpty() || m_d->port == 0)
        return;
    if (m_d->port > kMaxPort) {
        qWarning("TcpConnection::_connect port %u is not a TCP port", m_d->port);
        return;
    }
    qDebug().noquote() << "TcpConnection::_connect connect to server ip =" << m_d->host << "port =" << m_d->port;
    m_d->startRetrying();
    connectToHost(m_d->host, static_cast<quint16>(m_d->port), QIODevice::ReadWrite);
}

void TcpConnection::_send()
{
    while (!m_d->sendQueue.isEmpty() && state() == QAbstractSocket::ConnectedState)
        write(m_d->sendQueue.takeFirst());
}

void TcpConnection::on_tcp_connected()
{
    m_d->checkConnectionTimer->stop();
    _send();
}

void TcpConnection::on_tcp_disconnected()
{
    if (m_d->stopReconnecting)
        return;
    qDebug("TcpConnection::on_tcp_disconnected");
    m_d->startRetrying();
}

void TcpConnection::on_tcp_error(QAbstractSocket::SocketError socketError)
{
    qDebug(" error = %d", static_cast<int>(socketError));
}

void TcpConnection::on_tcp_readyRead()
{
    const QByteArray data = readAll();
    if (!data.isEmpty())
        Q_EMIT dataArrived(data);
}

void TcpConnection::on_checkConnectionTimer_timeout()
{
    _connect();
}
