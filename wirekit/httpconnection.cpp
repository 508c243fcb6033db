/*
 * Pairs waiting delegates with a set of workers made in the constructor. request() appends a
 * delegate and tries to start one; on_http_done() passes the result to the finished delegate,
 * deletes it, frees the worker and tries again. One start per call is enough, since each of these
 * calls adds one delegate or frees one worker. A delegate is owned by the queue first, then held
 * by its worker until the result is delivered.
 */
#include "httpconnection.h"

#include "httprequestdelegate.h"
#include "qhttpex.h"
#include "requesturl.h"

#include <QList>
#include <QtDebug>

class HttpConnectionPrivate {
public:
    explicit HttpConnectionPrivate(HttpConnection* owner) : owner(owner) {}

    // Starts at most one request: the oldest waiting one, on the first free worker.
    void startRequest();

    HttpConnection* owner;
    QList<QHttpEx*> workers;
    QList<HttpRequestDelegate*> queue;
    int requestTimeoutMs = wirekit::tuning::kDefaultRequestTimeoutMs;
};

void HttpConnectionPrivate::startRequest()
{
    if (queue.isEmpty())
        return;
    // The scan runs from the front of the list: with the first two workers busy, the third gets
    // the request. With all of them busy the delegate stays queued until on_http_done() calls here
    // again.
    QHttpEx* worker = nullptr;
    for (QHttpEx* candidate : std::as_const(workers)) {
        if (candidate->free()) {
            worker = candidate;
            break;
        }
    }
    if (!worker)
        return;

    HttpRequestDelegate* delegate = queue.takeFirst();
    // Marked busy before the start, so that a nested call passes over this worker.
    worker->setFree(false);
    worker->setHttpRequest(delegate);
    worker->startRequest();
    // The delegate is still read here, after the start, so the worker must not report done() from
    // inside startRequest().
    qDebug().noquote() << "HttpConnectionPrivate::startRequest httpId =" << worker->id()
                       << "requestId =" << delegate->taskId() << "url =" << wirekit::urlForLog(delegate->url())
                       << "port =" << delegate->port();
}

HttpConnection::HttpConnection(QObject* parent, unsigned int count)
    : QObject(parent), m_d(std::make_unique<HttpConnectionPrivate>(this))
{
    for (unsigned int i = 0; i < count; ++i) {
        auto* worker = new QHttpEx(this);
        worker->setRequestTimeoutMs(m_d->requestTimeoutMs);
        m_d->workers.append(worker);
        connect(worker, &QHttpEx::done, this, &HttpConnection::on_http_done);
        connect(worker, &QHttpEx::stateChanged, this, &HttpConnection::on_http_stateChanged);
    }
}

HttpConnection::~HttpConnection()
{
    for (QHttpEx* worker : std::as_const(m_d->workers)) {
        // Disconnected before close(), or a done() from closing could reach on_http_done(), which
        // would call the delegate and start another queued request in the middle of the teardown.
        disconnect(worker, nullptr, this, nullptr);
        worker->close();
        delete worker->httpRequestHeader();
        worker->setHttpRequest(nullptr);
    }
    qDeleteAll(m_d->queue);
    m_d->queue.clear();
}

void HttpConnection::request(HttpRequestDelegate* delegate)
{
    if (!delegate)
        return;
    m_d->queue.append(delegate);
    m_d->startRequest();
}

void HttpConnection::setRequestTimeoutMs(int timeoutMs)
{
    // A refused value leaves the earlier time-out in force.
    if (timeoutMs <= 0) {
        qWarning("HttpConnection::setRequestTimeoutMs ignores %d ms: every request needs a time-out", timeoutMs);
        return;
    }
    m_d->requestTimeoutMs = timeoutMs;
    for (QHttpEx* worker : std::as_const(m_d->workers))
        worker->setRequestTimeoutMs(timeoutMs);
}

int HttpConnection::requestTimeoutMs() const { return m_d->requestTimeoutMs; }

void HttpConnection::on_http_done(bool error)
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    auto* worker = qobject_cast<QHttpEx*>(sender());
    if (!worker)
        return;
    if (HttpRequestDelegate* delegate = worker->httpRequestHeader()) {
        qDebug().noquote() << "HttpConnection::on_http_done httpId =" << worker->id()
                           << "requestId =" << delegate->taskId() << "error =" << error
                           << "status =" << worker->statusCode() << "url =" << wirekit::urlForLog(delegate->url())
                           << "port =" << delegate->port();
        // Body, status and error text are collected before onData(), so that whoever it tells can
        // already read them from the delegate.
        const QByteArray body = worker->readAll();
        delegate->setHttpStatus(worker->statusCode());
        delegate->setErrorText(worker->errorText());
        delegate->onData(!error, body);
        delete delegate;
        // Freed only after onData() has returned: a request() made during it cannot take this
        // worker while the old delegate is still attached. If no other worker is free, that
        // request waits for the startRequest() below.
        worker->setFree(true);
        worker->setHttpRequest(nullptr);
    }
    m_d->startRequest();
}

void HttpConnection::on_http_stateChanged(int state)
{
    Q_UNUSED(state);
}
