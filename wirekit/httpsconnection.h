#pragma once
// The HTTPS counterpart of HttpConnection: slots of verified TLS requests
// and the queue of requests waiting for one.

#include "wirekit_global.h"
#include "wirekittuning.h"

#include <QObject>

#include <memory>

class HttpsConnectionPrivate;
class HttpsRequestDelegate;

// Each slot runs one request at a time (an HttpTransfer, with its bounds on
// the reply: its framing, and its body at maxReplyBytes()), over https
// only; the server's certificate chain and name are verified. When a
// request ends, the delegate's done() fires, the delegate is deleted and
// the next waiting request starts.
class WIREKIT_EXPORT HttpsConnection : public QObject {
    Q_OBJECT
public:
    explicit HttpsConnection(QObject* parent = nullptr, unsigned int count = wirekit::tuning::kDefaultWorkerCount);
    // Running and waiting delegates are deleted without done().
    ~HttpsConnection() override;

    // Queues the delegate and takes ownership of it. Its done() never fires
    // inside this call.
    void request(HttpsRequestDelegate* delegate);

    // A request still running after this long fails and frees its slot.
    void setRequestTimeoutMs(int timeoutMs);
    int requestTimeoutMs() const;
    // A reply whose body passes this, or announces more, fails with "reply
    // too large" and frees its slot at once; the body that done() gets then
    // holds at most this much. Read when a request starts.
    void setMaxReplyBytes(qint64 maxReplyBytes);
    qint64 maxReplyBytes() const;

protected slots:
    void on_https_finished();

private:
    void finishSlot(int slotIndex);

    friend class HttpsConnectionPrivate;
    std::unique_ptr<HttpsConnectionPrivate> m_d;
};
