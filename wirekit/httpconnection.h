#pragma once
// The pool of HTTP workers and the queue of requests waiting for one.

#include "wirekit_global.h"
#include "wirekittuning.h"

#include <QObject>

#include <memory>

class HttpConnectionPrivate;
class HttpRequestDelegate;

// Hands the oldest waiting delegate to the first free worker; when a worker
// ends, emits the delegate's done(), deletes the delegate and starts the next
// one. Runs on the thread that owns it (the GUI thread), event driven.
class WIREKIT_EXPORT HttpConnection : public QObject {
    Q_OBJECT
public:
    explicit HttpConnection(QObject* parent = nullptr, unsigned int count = wirekit::tuning::kDefaultWorkerCount);
    // Pending and running delegates are deleted without done().
    ~HttpConnection() override;

    // Queues the delegate and takes ownership of it. Its done() never fires
    // inside this call.
    void request(HttpRequestDelegate* delegate);

    // A request still running after this long fails and frees its worker.
    void setRequestTimeoutMs(int timeoutMs);
    int requestTimeoutMs() const;

protected slots:
    void on_http_done(bool error);
    void on_http_stateChanged(int state);

private:
    std::unique_ptr<HttpConnectionPrivate> m_d;
};
