#pragma once
// A TCP client socket that keeps itself connected and queues what it cannot
// send yet.

#include "reconnectclock.h"
#include "wirekit_global.h"

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <memory>

class TcpConnectionPrivate;

// Once given a host and a port it connects, retries every 1500 ms until it
// is connected and after every drop, and keeps outgoing packets while the
// link is down; on (re)connect they all leave in order. Incoming bytes are
// handed on as they arrive, without framing. Event driven on its thread.
//
// The connect looks the name up off this thread and races the host's
// addresses (TcpConnector), so a route where one family's packets vanish
// costs a few hundred ms; a connect that has not completed within
// kConnectTimeoutMs is given up and tried again.
//
// A link is judged by its own transport, never by whether the peer talks: the
// kernel drops it once what we send has gone unacknowledged for
// kTcpUserTimeoutMs (TCP_USER_TIMEOUT), and probes a link on which nothing is
// sent (TCP keep-alive), so a peer that vanished is noticed and a quiet one
// is kept. A receiver that frames its messages also says how much it holds
// of one not finished yet: a message begun and not finished within the
// message time-out is a stalled link, closed and made again. The connect and
// message bounds are counted in the clock's intervals, so a thread held up
// by other work never judges a link it did not read. Each judgement writes
// one log line.
//
// A flood cannot hold the thread: one turn of the event loop hands on at
// most kMaxReadBytesPerTurn, the rest in the turns after it, at most
// kMaxReadBytesPerSecond, and the socket keeps at most kMaxBufferedReadBytes
// not yet handed on, beyond which TCP's own flow control holds the sender
// back.
class WIREKIT_EXPORT TcpConnection : public QTcpSocket {
    Q_OBJECT
public:
    // `clock` paces the retries and checks the link (a QTimer of this thread
    // when not given).
    explicit TcpConnection(QObject* parent = nullptr, std::unique_ptr<ReconnectClock> clock = {});
    // Queued packets are discarded.
    ~TcpConnection() override;

    // Stores the target and connects when the socket is unconnected; while a
    // link exists or is being made the new target is used at the next
    // reconnection. An empty host or port 0 stores them and does nothing else.
    void tcp_connect(const QString& host, unsigned int port);
    // Aborts the socket. With true no retry follows, not even of an attempt
    // in progress; with false the usual reconnection runs. The flag holds
    // until the next call.
    void tcp_disconnect(bool stopReconnecting);
    // Queues the packet (dropped when more than 2000 are waiting) and, when
    // connected, writes everything queued, oldest first.
    void tcp_send(const QByteArray& packet);
    bool tcp_isConnected() const;
    // A message begun and not finished within this is a stalled link, closed
    // and made again; 0 (the default) never judges one.
    void tcp_setMessageTimeout(int messageTimeoutMs);
    // Called by the receiver of dataArrived once it has taken what came: how
    // many of the bytes handed on so far belong to a message it has not
    // finished (0: none). A message that later bytes only continue keeps its
    // start; one begun after another ended starts its own time.
    void tcp_setUnfinishedBytes(qint64 bytes);

    // Packets waiting for the link.
    int queuedPacketCount() const;

signals:
    // Part of what arrived, at most kMaxReadBytesPerTurn: part of a message,
    // or several.
    void dataArrived(const QByteArray& data);

private slots:
    void on_tcp_disconnected();
    void on_tcp_error(QAbstractSocket::SocketError socketError);
    void on_tcp_connected();
    void on_tcp_readyRead();

private:
    void _connect();
    void _send();
    // The connected socket `fd` the connector made becomes the link (it is
    // closed when it cannot).
    void adoptSocket(int fd, const QHostAddress& address);
    void connectFailed(QAbstractSocket::SocketError socketError, const QString& why);
    // The state of a connect that the connector runs, which QTcpSocket
    // does not see.
    void enterState(QAbstractSocket::SocketState socketState);
    void on_checkConnectionTimer_timeout();
    // Hands on one turn's share of what the socket holds, and asks for the
    // next turn when more is left.
    void readOneTurn();

    std::unique_ptr<TcpConnectionPrivate> m_d;
};
