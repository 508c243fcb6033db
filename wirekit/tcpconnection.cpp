#include "tcpconnection.h"

#include "wirekittuning.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

namespace {

constexpr unsigned int kMaxPort = 65535;

// What one window of the read rate may hand on.
constexpr qint64 kReadWindowBytes =
    wirekit::tuning::kMaxReadBytesPerSecond * wirekit::tuning::kReadRateWindowMs / 1000;

// A time as a count of the clock's intervals, rounded up.
int intervalsFor(int ms)
{
    const int interval = wirekit::tuning::kReconnectDelayMs;
    return (ms + interval - 1) / interval;
}

} // namespace

class TcpConnectionPrivate {
public:
    TcpConnectionPrivate(TcpConnection* owner, std::unique_ptr<ReconnectClock> clock)
        : owner(owner), checkConnectionTimer(clock ? std::move(clock) : timerReconnectClock(owner)),
          nextTurnTimer(new QTimer(owner))
    {
        nextTurnTimer->setSingleShot(true);
        nextTurnTimer->setInterval(0);
    }

    // Every retry and every check of the link waits one interval.
    void startRetrying() { checkConnectionTimer->start(wirekit::tuning::kReconnectDelayMs); }
    bool watchesIdleLink() const { return idleTimeoutMs > 0; }

    TcpConnection* owner;
    bool stopReconnecting = false;
    QString host;
    unsigned int port = 0;
    QList<QByteArray> sendQueue;
    std::unique_ptr<ReconnectClock> checkConnectionTimer;
    // Reads what is left of a flood in the next turn of the event loop, or
    // once the read rate allows.
    QTimer* nextTurnTimer;
    QElapsedTimer readWindow;
    qint64 readInWindow = 0;
    // Intervals the attempt under way has taken.
    int connectIntervals = 0;
    // Intervals since something last arrived, and how long makes a link
    // dead (0: a quiet link is never judged).
    int idleIntervals = 0;
    int idleTimeoutMs = 0;
};

TcpConnection::TcpConnection(QObject* parent, std::unique_ptr<ReconnectClock> clock)
    : QTcpSocket(parent), m_d(std::make_unique<TcpConnectionPrivate>(this, std::move(clock)))
{
    // What was not handed on yet stays in the kernel beyond this, where TCP
    // holds the sender back.
    setReadBufferSize(wirekit::tuning::kMaxBufferedReadBytes);
    connect(this, &QAbstractSocket::disconnected, this, &TcpConnection::on_tcp_disconnected);
    connect(this, &QAbstractSocket::errorOccurred, this, &TcpConnection::on_tcp_error);
    connect(this, &QAbstractSocket::connected, this, &TcpConnection::on_tcp_connected);
    connect(this, &QIODevice::readyRead, this, &TcpConnection::on_tcp_readyRead);
    connect(m_d->nextTurnTimer, &QTimer::timeout, this, &TcpConnection::readOneTurn);
    m_d->checkConnectionTimer->setTick([this] { on_checkConnectionTimer_timeout(); });
}

TcpConnection::~TcpConnection()
{
    m_d->stopReconnecting = true;
    m_d->checkConnectionTimer->stop();
    m_d->nextTurnTimer->stop();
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
    m_d->nextTurnTimer->stop();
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

void TcpConnection::tcp_setIdleTimeout(int idleTimeoutMs)
{
    m_d->idleTimeoutMs = std::max(0, idleTimeoutMs);
    m_d->idleIntervals = 0;
    if (m_d->watchesIdleLink() && tcp_isConnected() && !m_d->checkConnectionTimer->isRunning())
        m_d->startRetrying();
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
    m_d->connectIntervals = 0;
    connectToHost(m_d->host, static_cast<quint16>(m_d->port), QIODevice::ReadWrite);
}

void TcpConnection::_send()
{
    while (!m_d->sendQueue.isEmpty() && state() == QAbstractSocket::ConnectedState)
        write(m_d->sendQueue.takeFirst());
}

void TcpConnection::on_tcp_connected()
{
    m_d->idleIntervals = 0;
    // The clock goes on checking the link, or rests until the next drop.
    if (m_d->watchesIdleLink())
        m_d->startRetrying();
    else
        m_d->checkConnectionTimer->stop();
    _send();
}

void TcpConnection::on_tcp_disconnected()
{
    m_d->nextTurnTimer->stop();
    // The peer's last words, which came before its close: at most what the
    // socket buffers.
    while (bytesAvailable() > 0) {
        const QByteArray data = read(wirekit::tuning::kMaxReadBytesPerTurn);
        if (data.isEmpty())
            break;
        Q_EMIT dataArrived(data);
    }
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
    m_d->idleIntervals = 0;
    // The turn already asked for reads this too.
    if (!m_d->nextTurnTimer->isActive())
        readOneTurn();
}

void TcpConnection::readOneTurn()
{
    if (!m_d->readWindow.isValid() || m_d->readWindow.elapsed() >= wirekit::tuning::kReadRateWindowMs) {
        m_d->readWindow.start();
        m_d->readInWindow = 0;
    }
    const qint64 allowed = std::min(wirekit::tuning::kMaxReadBytesPerTurn, kReadWindowBytes - m_d->readInWindow);
    const QByteArray data = allowed > 0 ? read(allowed) : QByteArray();
    if (!data.isEmpty()) {
        m_d->idleIntervals = 0;
        m_d->readInWindow += data.size();
        Q_EMIT dataArrived(data);
    }
    // A receiver may have closed the link.
    if (state() != QAbstractSocket::ConnectedState || bytesAvailable() == 0)
        return;
    const qint64 windowLeftMs = wirekit::tuning::kReadRateWindowMs - m_d->readWindow.elapsed();
    const bool windowSpent = m_d->readInWindow >= kReadWindowBytes;
    m_d->nextTurnTimer->start(windowSpent && windowLeftMs > 0 ? static_cast<int>(windowLeftMs) : 0);
}

void TcpConnection::on_checkConnectionTimer_timeout()
{
    switch (state()) {
    case QAbstractSocket::UnconnectedState:
        _connect();
        break;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        if (++m_d->connectIntervals < intervalsFor(wirekit::tuning::kConnectTimeoutMs))
            break;
        qWarning("TcpConnection::on_checkConnectionTimer_timeout the connect to %s:%u did not complete within %d ms: "
                 "it is given up and tried again",
                 qPrintable(m_d->host), m_d->port, wirekit::tuning::kConnectTimeoutMs);
        abort();
        _connect();
        break;
    case QAbstractSocket::ConnectedState:
        // One interval more than the time-out: the last arrival may have
        // come just before the interval that counts it ended.
        if (!m_d->watchesIdleLink() || ++m_d->idleIntervals <= intervalsFor(m_d->idleTimeoutMs))
            break;
        qWarning("TcpConnection::on_checkConnectionTimer_timeout nothing arrived from %s:%u for %d ms: the link is "
                 "taken for dead, closed and made again",
                 qPrintable(m_d->host), m_d->port, m_d->idleTimeoutMs);
        m_d->nextTurnTimer->stop();
        abort();
        break;
    default:
        break;
    }
}
