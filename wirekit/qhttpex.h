#pragma once
// One worker of the plain-HTTP pool: serves one request at a time.

#include "wirekit_global.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class HttpRequestDelegate;
class QHttpExPrivate;

// Sends the request of the delegate it serves as an HttpTransfer (libcurl on
// the application's event loop): no redirect followed, the body as it is
// stored (no compression), the environment's proxy. A GET may go over a
// connection kept from an earlier request; a POST goes over one of its own
// and is never sent twice. Every request ends with done() within the
// time-out, never inside startRequest().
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
    void onTransferFinished();

    std::unique_ptr<QHttpExPrivate> m_d;
};
