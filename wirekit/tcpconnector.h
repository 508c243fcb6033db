#pragma once
// Makes one connected TCP socket to a host and port, for TcpConnection.
//
// The name is looked up on a thread of its own, so the caller's thread never
// waits for the resolver; an address written as such needs no lookup. The
// host's addresses are then raced as happy eyeballs does: the first at once,
// the next kConnectAttemptDelayMs later or as soon as an attempt fails, the
// two families taking turns. The first attempt to connect wins and the
// others are closed, so a route where packets vanish (a dead IPv6 route)
// costs one attempt delay instead of a connect time-out.
//
// Event driven on the thread that made it; the outcome always comes from
// its event loop, never from within start().

#include "uniquefd.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

class TcpConnectorPrivate;

class TcpConnector {
public:
    struct Outcome {
        // Connected and non-blocking; invalid when every address failed.
        kxplat::UniqueFd socket;
        QHostAddress address;
        QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
        // Why it failed: the lookup's reason, or each address with its own.
        QString errorText;
    };
    // The addresses are known and the attempts begin.
    using Resolved = std::function<void()>;
    using Finished = std::function<void(Outcome)>;

    TcpConnector();
    ~TcpConnector();
    TcpConnector(const TcpConnector&) = delete;
    TcpConnector& operator=(const TcpConnector&) = delete;

    // Gives up what runs and starts anew. `resolved` runs at once when the
    // host is an address, else once the lookup is done; `finished` runs once
    // with the outcome, unless cancel() comes first. Either may start or
    // cancel the connector again.
    void start(const QString& host, quint16 port, Resolved resolved, Finished finished);
    // Gives up the lookup and every attempt; nothing more is reported.
    void cancel();
    bool isRunning() const;

private:
    std::unique_ptr<TcpConnectorPrivate> m_d;
};
