#pragma once
// One worker of the plain-HTTP pool: serves one request at a time.

#include "wirekit_global.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class HttpRequestDelegate;
class QHttpExPrivate;

// Sends the request of the delegate it serves over a connection of its own
// (an HttpLink), follows no redirects and asks for the body as it is stored
// (no compression). A connection whose reply ended cleanly carries the
// worker's next request to the same server; one that timed out, failed or
// was refused is closed before the worker takes another request, which then
// goes over a fresh connection. A kept connection that the server closed
// meanwhile is tried once more on a fresh one. Every request ends with
// done() within the time-out, never inside startRequest().
class WIREKIT_EXPORT QHttpEx : public QObject {
    Q_OBJECT
public:
    // Reported through stateChanged().
    enum State { Unconnected = 0, Sending = 3, Reading = 4 };

    explicit QHttpEx(QObject* parent);
    ~QHttpEx() override;

    void startRequest();
    // Drops the request in flight without done().
    void close();

    unsigned int id() const;
    bool free() const;
    void setFree(bool free);
    void setHttpRequest(HttpRequestDelegate* delegate);
    HttpRequestDelegate* httpRequestHeader() const;

    // The body of the request that just ended; taken out by the call.
    QByteArray readAll();
    // Its HTTP status, 0 when no reply arrived.
    int statusCode() const;
    // Why it failed (time-out, refused connection, HTTP status, ...); empty
    // when it succeeded.
    QString errorText() const;

    void setRequestTimeoutMs(int timeoutMs);
    int requestTimeoutMs() const;

signals:
    // error is false only for a complete reply with a 2xx status (and, for a
    // delegate with a target file, that file in place).
    void done(bool error);
    void stateChanged(int state);

private:
    void sendOverLink();
    void onLinkFinished();
    void onTimeout();
    void finishWithoutReply(quint64 serial);
    void dropLink();

    std::unique_ptr<QHttpExPrivate> m_d;
};
