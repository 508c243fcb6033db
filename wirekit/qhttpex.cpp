/*
 * Turns a delegate's URL, POST data, size bound and time-out into an HttpTransferRequest and runs
 * it on the worker's single HttpTransfer. When that transfer ends, onTransferFinished() copies out
 * status and body, judges them, writes the delegate's target file if it names one, and emits
 * done(). The delegate is a plain pointer, read at the start and again at the end, so it must stay
 * alive, or be replaced, until the request is over. The free flag is only stored for the caller:
 * starting or ending a request does not change it.
 */
#include "qhttpex.h"

#include "httprequestdelegate.h"
#include "httptransfer.h"
#include "replyfile.h"
#include "requesturl.h"
#include "wirekittuning.h"

#include <QtDebug>

#include <atomic>
#include <utility>

namespace {

// Worker ids follow the same rule as task ids: 1 .. kHttpIdWrap + 1, then 1.
std::atomic<unsigned int> workerIdCounter{0};

unsigned int nextWorkerId()
{
    unsigned int current = workerIdCounter.load();
    unsigned int next;
    do {
        // A failed exchange reloads current, so next is worked out afresh and two threads never
        // take the same step. From kHttpIdWrap + 1 the next id is 1, so 0 is never handed out.
        next = current <= wirekit::tuning::kHttpIdWrap ? current + 1 : 1;
    } while (!workerIdCounter.compare_exchange_weak(current, next));
    return next;
}

} // namespace

class QHttpExPrivate {
public:
    explicit QHttpExPrivate(QHttpEx* owner) : owner(owner), id(nextWorkerId()), transfer(new wirekit::HttpTransfer(owner)) {}

    QHttpEx* owner;
    HttpRequestDelegate* delegate = nullptr;
    bool free = true;
    unsigned int id;

    wirekit::HttpTransfer* transfer;
    // The pool's time-out; a delegate may ask for its own.
    int poolTimeoutMs = wirekit::tuning::kDefaultRequestTimeoutMs;
    QByteArray body;
    int status = 0;
    QString errorText;
};

QHttpEx::QHttpEx(QObject* parent)
    : QObject(parent), m_d(std::make_unique<QHttpExPrivate>(this))
{
    connect(m_d->transfer, &wirekit::HttpTransfer::finished, this, &QHttpEx::onTransferFinished);
    connect(m_d->transfer, &wirekit::HttpTransfer::receiving, this, [this] { Q_EMIT stateChanged(Reading); });
}

QHttpEx::~QHttpEx()
{
    close();
}

unsigned int QHttpEx::id() const { return m_d->id; }
bool QHttpEx::free() const { return m_d->free; }
void QHttpEx::setFree(bool free) { m_d->free = free; }
void QHttpEx::setHttpRequest(HttpRequestDelegate* delegate) { m_d->delegate = delegate; }
HttpRequestDelegate* QHttpEx::httpRequestHeader() const { return m_d->delegate; }
int QHttpEx::statusCode() const { return m_d->status; }
QString QHttpEx::errorText() const { return m_d->errorText; }

QByteArray QHttpEx::readAll()
{
    return std::exchange(m_d->body, QByteArray());
}

void QHttpEx::setRequestTimeoutMs(int timeoutMs)
{
    if (timeoutMs <= 0) {
        qWarning("QHttpEx::setRequestTimeoutMs ignores %d ms: every request needs a time-out", timeoutMs);
        return;
    }
    m_d->poolTimeoutMs = timeoutMs;
}

int QHttpEx::requestTimeoutMs() const { return m_d->poolTimeoutMs; }

void QHttpEx::startRequest()
{
    close();
    m_d->body.clear();
    m_d->status = 0;
    m_d->errorText.clear();
    if (!m_d->delegate)
        return;

    const HttpRequestDelegate& delegate = *m_d->delegate;
    wirekit::HttpTransferRequest request;
    request.url = wirekit::requestUrl(delegate.url(), delegate.hasExplicitPort() ? delegate.port() : 0);
    if (!request.url.isValid()) {
        qWarning().noquote() << "QHttpEx::startRequest httpId =" << m_d->id
                             << "cannot send to url =" << wirekit::urlForLog(delegate.url());
    }
    if (delegate.isForcePost()) {
        request.method = wirekit::HttpTransferRequest::Method::Post;
        request.contentType = "application/x-www-form-urlencoded";
        request.body = delegate.postData();
    }
    request.limits.maxBodyBytes = delegate.maxReplyBytes();
    request.timeoutMs = delegate.requestTimeoutMs() > 0 ? delegate.requestTimeoutMs() : m_d->poolTimeoutMs;
    m_d->transfer->start(request);
    Q_EMIT stateChanged(Sending);
}

void QHttpEx::close()
{
    m_d->transfer->stop();
}

void QHttpEx::onTransferFinished()
{
    wirekit::HttpTransfer& transfer = *m_d->transfer;
    m_d->status = transfer.status();
    m_d->body = transfer.takeBody();
    bool ok = transfer.succeeded() && wirekit::isSuccessStatus(m_d->status);
    // A whole 404 reply counts as succeeded() for the transfer but fails here as "HTTP status
    // 404"; its body stays readable through readAll().
    if (!ok) {
        m_d->errorText = wirekit::failureText(transfer.failureText(), m_d->status);
        qWarning("QHttpEx::onTransferFinished httpId = %u failed: %s, status = %d", m_d->id,
                 qUtf8Printable(m_d->errorText), m_d->status);
    } else if (m_d->delegate && !m_d->delegate->targetFile().isEmpty()) {
        ok = wirekit::saveReplyToFile(m_d->delegate->targetFile(), m_d->body);
        if (!ok)
            m_d->errorText = QStringLiteral("the reply could not be stored");
    }
    // Status, body and error text are all set before the signals, so a slot can read them at once.
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(!ok);
}
