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
class WIREKIT_EXPORT TcpConnection : public QTcpSocket {
    Q_OBJECT
public:
    // `clock` paces the retries (a QTimer of this thread when not given).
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

    // Packets waiting for the link.
    int queuedPacketCount() const;

signals:
    // Everything one read returned: part of a message, or several.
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

    std::unique_ptr<TcpConnectionPrivate> m_d;
};
