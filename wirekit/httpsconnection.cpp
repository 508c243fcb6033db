/*
 * Runs HTTPS requests through a fixed set of slots, each with its own transfer, and keeps the rest
 * waiting in order of arrival. request() queues a delegate and startRequest() moves the oldest one
 * into the first free slot. When a transfer finishes, on_https_finished() finds its slot, and
 * finishSlot() reports the outcome, deletes the delegate and starts the next request. A slot
 * counts as free while its delegate is null.
 */
#include "httpsconnection.h"

#include "httpsrequestdelegate.h"
#include "httptransfer.h"
#include "requesturl.h"

#include <QList>
#include <QtDebug>

#include <atomic>

namespace {

// Slot ids follow the task-id rule of HTTPS delegates: 1 .. kHttpsIdLimit, then 0.
std::atomic<unsigned int> slotIdCounter{0};

// With the counter at kHttpsIdLimit the next id is 0, then 1. The ids only label log lines; slots
// are found by index.
int nextSlotId()
{
    unsigned int current = slotIdCounter.load();
    unsigned int next;
    do {
        next = current + 1 > wirekit::tuning::kHttpsIdLimit ? 0 : current + 1;
    } while (!slotIdCounter.compare_exchange_weak(current, next));
    return static_cast<int>(next);
}

// One request at a time.
struct RequestSlot {
    wirekit::HttpTransfer* transfer = nullptr;
    HttpsRequestDelegate* delegate = nullptr;
    int id = 0;
};

} // namespace

class HttpsConnectionPrivate {
public:
    explicit HttpsConnectionPrivate(HttpsConnection* owner) : owner(owner) {}

    void startRequest();

    HttpsConnection* owner;
    QList<RequestSlot> requestSlots;
    QList<HttpsRequestDelegate*> queue;
    int requestTimeoutMs = wirekit::tuning::kDefaultRequestTimeoutMs;
    qint64 maxReplyBytes = wirekit::tuning::kDefaultMaxHttpsReplyBytes;
};

// Starts at most one request per call. That is enough because it runs after each change that could
// allow a start: one delegate queued or one slot freed.
void HttpsConnectionPrivate::startRequest()
{
    if (queue.isEmpty())
        return;
    int index = -1;
    for (int i = 0; i < requestSlots.size(); ++i) {
        if (!requestSlots.at(i).delegate) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;

    RequestSlot& slot = requestSlots[index];
    HttpsRequestDelegate* delegate = queue.takeFirst();
    slot.delegate = delegate;
    wirekit::HttpTransferRequest request;
    request.url = QUrl(delegate->url());
    qDebug().noquote() << "HttpsConnectionPrivate::startRequest id =" << slot.id << "taskId =" << delegate->taskId()
                       << "url =" << wirekit::urlForLog(request.url) << "port =" << delegate->port();
    // Only https goes through here: the class promises an encrypted transfer.
    request.schemes = wirekit::HttpTransferRequest::Schemes::HttpsOnly;
    if (delegate->isForcePost()) {
        request.method = wirekit::HttpTransferRequest::Method::Post;
        request.contentType = delegate->contentType().toUtf8();
        request.body = delegate->postData();
    }
    // Copied at the start, so a later setRequestTimeoutMs() reaches waiting requests but not this
    // one.
    request.timeoutMs = requestTimeoutMs;
    request.limits.maxBodyBytes = maxReplyBytes;
    slot.transfer->start(request);
}

void HttpsConnection::finishSlot(int slotIndex)
{
    QList<RequestSlot>& requestSlots = m_d->requestSlots;
    RequestSlot& slot = requestSlots[slotIndex];
    HttpsRequestDelegate* delegate = slot.delegate;
    if (!delegate)
        return;
    wirekit::HttpTransfer& transfer = *slot.transfer;
    const int status = transfer.status();
    // A transfer can succeed and still carry an error status: a complete 404 reply gives ok =
    // false, and its body is still handed on.
    const bool ok = transfer.succeeded() && wirekit::isSuccessStatus(status);
    QString errorText;
    if (!ok) {
        errorText = wirekit::failureText(transfer.failureText(), status);
        qWarning("HttpsConnection::on_https_finished id = %d failed: %s, status = %d", slot.id,
                 qUtf8Printable(errorText), status);
    }
    delegate->setHttpStatus(status);
    delegate->setErrorText(errorText);
    // The slot still holds its delegate during done(), so a request() made by a receiver takes
    // another free slot or waits, and cannot restart this transfer.
    delegate->onData(ok, transfer.takeBody());
    // A receiver may have queued more requests; the slot list itself never changes.
    delete requestSlots[slotIndex].delegate;
    // Has to be null before startRequest(), which would otherwise see the slot as taken and pass
    // it over.
    requestSlots[slotIndex].delegate = nullptr;
    m_d->startRequest();
}

HttpsConnection::HttpsConnection(QObject* parent, unsigned int count)
    : QObject(parent), m_d(std::make_unique<HttpsConnectionPrivate>(this))
{
    for (unsigned int i = 0; i < count; ++i) {
        RequestSlot slot;
        slot.id = nextSlotId();
        slot.transfer = new wirekit::HttpTransfer(this);
        connect(slot.transfer, &wirekit::HttpTransfer::finished, this, &HttpsConnection::on_https_finished);
        m_d->requestSlots.append(slot);
    }
}

HttpsConnection::~HttpsConnection()
{
    for (RequestSlot& slot : m_d->requestSlots) {
        // Disconnected first, so that nothing stop() may emit reaches on_https_finished() and
        // fires done() during destruction.
        disconnect(slot.transfer, nullptr, this, nullptr);
        slot.transfer->stop();
        delete slot.delegate;
        slot.delegate = nullptr;
    }
    qDeleteAll(m_d->queue);
    m_d->queue.clear();
}

void HttpsConnection::request(HttpsRequestDelegate* delegate)
{
    if (!delegate)
        return;
    m_d->queue.append(delegate);
    m_d->startRequest();
}

void HttpsConnection::setRequestTimeoutMs(int timeoutMs)
{
    if (timeoutMs <= 0) {
        qWarning("HttpsConnection::setRequestTimeoutMs ignores %d ms: every request needs a time-out", timeoutMs);
        return;
    }
    m_d->requestTimeoutMs = timeoutMs;
}

int HttpsConnection::requestTimeoutMs() const { return m_d->requestTimeoutMs; }

void HttpsConnection::setMaxReplyBytes(qint64 maxReplyBytes)
{
    // A body bound of 0 means no bound in HttpReplyLimits, so 0 is turned away like a negative
    // value and the old bound stays.
    if (maxReplyBytes <= 0) {
        qWarning("HttpsConnection::setMaxReplyBytes ignores %lld: replies stay bounded",
                 static_cast<long long>(maxReplyBytes));
        return;
    }
    m_d->maxReplyBytes = maxReplyBytes;
}

qint64 HttpsConnection::maxReplyBytes() const { return m_d->maxReplyBytes; }

// The slot is found through sender(), so this works only when run by a transfer's signal; without
// a sender it does nothing.
void HttpsConnection::on_https_finished()
{
    auto* transfer = qobject_cast<wirekit::HttpTransfer*>(sender());
    for (int i = 0; i < m_d->requestSlots.size(); ++i) {
        if (transfer && m_d->requestSlots.at(i).transfer == transfer) {
            finishSlot(i);
            return;
        }
    }
}
