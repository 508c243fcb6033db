#include "tcpconnection.h"

#include "tcpconnector.h"
#include "wirekittuning.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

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

// What the kernel watches on every link: keep-alive probes on a link on
// which nothing is sent, and TCP's user time-out on what is sent, so that a
// peer that vanished is noticed without its help. Whether they all took.
bool watchLinkInKernel(int fd)
{
    const int on = 1;
    const int idleS = wirekit::tuning::kTcpKeepAliveIdleS;
    const int intervalS = wirekit::tuning::kTcpKeepAliveIntervalS;
    const int probes = wirekit::tuning::kTcpKeepAliveProbes;
    const unsigned int userTimeoutMs = wirekit::tuning::kTcpUserTimeoutMs;
    return ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0
           && ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS) == 0
           && ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS) == 0
           && ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0
           && ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs) == 0;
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
    bool watchesMessages() const { return messageTimeoutMs > 0; }
    void forgetUnfinishedMessage()
    {
        unfinishedFrom = -1;
        unfinishedIntervals = 0;
    }

    TcpConnection* owner;
    bool stopReconnecting = false;
    QString host;
    unsigned int port = 0;
    QList<QByteArray> sendQueue;
    std::unique_ptr<ReconnectClock> checkConnectionTimer;
    TcpConnector connector;
    // Reads what is left of a flood in the next turn of the event loop, or
    // once the read rate allows.
    QTimer* nextTurnTimer;
    QElapsedTimer readWindow;
    qint64 readInWindow = 0;
    // Intervals the attempt under way has taken.
    int connectIntervals = 0;
    // How long a message may stay unfinished (0: not judged); the bytes
    // handed on over this link; where the unfinished message began in them
    // (-1: none), and the intervals it has been waiting.
    int messageTimeoutMs = 0;
    qint64 handedOnBytes = 0;
    qint64 unfinishedFrom = -1;
    int unfinishedIntervals = 0;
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
    // However the socket was closed (an abort() of a caller too), a connect
    // under way ends with it.
    connect(this, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState socketState) {
        if (socketState == QAbstractSocket::UnconnectedState)
            m_d->connector.cancel();
    });
    m_d->checkConnectionTimer->setTick([this] { on_checkConnectionTimer_timeout(); });
}

TcpConnection::~TcpConnection()
{
    m_d->stopReconnecting = true;
    m_d->checkConnectionTimer->stop();
    m_d->nextTurnTimer->stop();
    m_d->connector.cancel();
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
    m_d->connector.cancel();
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

void TcpConnection::tcp_setMessageTimeout(int messageTimeoutMs)
{
    m_d->messageTimeoutMs = std::max(0, messageTimeoutMs);
    m_d->unfinishedIntervals = 0;
    if (m_d->watchesMessages() && tcp_isConnected() && !m_d->checkConnectionTimer->isRunning())
        m_d->startRetrying();
}

void TcpConnection::tcp_setUnfinishedBytes(qint64 bytes)
{
    if (bytes <= 0) {
        m_d->forgetUnfinishedMessage();
        return;
    }
    const qint64 from = std::max<qint64>(0, m_d->handedOnBytes - bytes);
    if (from == m_d->unfinishedFrom)
        return;
    m_d->unfinishedFrom = from;
    m_d->unfinishedIntervals = 0;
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
    setPeerName(m_d->host);
    enterState(QAbstractSocket::HostLookupState);
    m_d->connector.start(
        m_d->host, static_cast<quint16>(m_d->port), [this] { enterState(QAbstractSocket::ConnectingState); },
        [this](TcpConnector::Outcome outcome) {
            if (outcome.socket)
                adoptSocket(outcome.socket.release(), outcome.address);
            else
                connectFailed(outcome.error, outcome.errorText);
        });
}

void TcpConnection::adoptSocket(int fd, const QHostAddress& address)
{
    if (!watchLinkInKernel(fd))
        qWarning("TcpConnection::adoptSocket the kernel does not watch the link to %s:%u (%s): a peer that vanishes "
                 "may go unnoticed",
                 qPrintable(m_d->host), m_d->port, qPrintable(qt_error_string(errno)));
    if (!setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        connectFailed(error(), errorString());
        return;
    }
    setPeerName(m_d->host);
    qDebug().noquote() << "TcpConnection::adoptSocket connected to" << m_d->host << "at" << address.toString();
    Q_EMIT connected();
}

void TcpConnection::connectFailed(QAbstractSocket::SocketError socketError, const QString& why)
{
    // The clock tries again at the next interval; the error's line says why.
    setSocketError(socketError);
    setErrorString(why);
    enterState(QAbstractSocket::UnconnectedState);
    Q_EMIT errorOccurred(socketError);
}

void TcpConnection::enterState(QAbstractSocket::SocketState socketState)
{
    if (state() == socketState)
        return;
    setSocketState(socketState);
    Q_EMIT stateChanged(socketState);
}

void TcpConnection::_send()
{
    while (!m_d->sendQueue.isEmpty() && state() == QAbstractSocket::ConnectedState)
        write(m_d->sendQueue.takeFirst());
}

void TcpConnection::on_tcp_connected()
{
    m_d->handedOnBytes = 0;
    m_d->forgetUnfinishedMessage();
    // The clock goes on checking the link, or rests until the next drop.
    if (m_d->watchesMessages())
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
    // With its reason: for a failed connect, each address with its own.
    qDebug(" error = %d (%s)", static_cast<int>(socketError), qPrintable(errorString()));
}

void TcpConnection::on_tcp_readyRead()
{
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
        m_d->handedOnBytes += data.size();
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
        m_d->connector.cancel();
        abort();
        _connect();
        break;
    case QAbstractSocket::ConnectedState:
        // One interval more than the time-out: the message may have begun
        // just before the interval that counts it ended.
        if (!m_d->watchesMessages() || m_d->unfinishedFrom < 0
            || ++m_d->unfinishedIntervals <= intervalsFor(m_d->messageTimeoutMs))
            break;
        qWarning("TcpConnection::on_checkConnectionTimer_timeout a message from %s:%u begun at byte %lld of the link "
                 "was not finished within %d ms: the link is taken for stalled, closed and made again",
                 qPrintable(m_d->host), m_d->port, static_cast<long long>(m_d->unfinishedFrom), m_d->messageTimeoutMs);
        m_d->nextTurnTimer->stop();
        abort();
        break;
    default:
        break;
    }
}
