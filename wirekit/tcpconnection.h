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
// A link is alive only while something comes back. The same clock that
// paces the retries checks the link while one is wanted: a connect that has
// not completed within kConnectTimeoutMs is given up and tried again, and a
// link on which nothing at all arrived for the idle time-out (when one is
// set) is closed and made again on the usual schedule, each with one log
// line. Both are counted in the clock's intervals, so a thread held up by
// other work never judges a link it did not read.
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
    // A connected link on which nothing arrives for this long is taken for
    // dead and made again; 0 (the default) never judges a quiet link.
    void tcp_setIdleTimeout(int idleTimeoutMs);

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
    void on_checkConnectionTimer_timeout();
    // Hands on one turn's share of what the socket holds, and asks for the
    // next turn when more is left.
    void readOneTurn();

    std::unique_ptr<TcpConnectionPrivate> m_d;
};
