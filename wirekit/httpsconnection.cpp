#include "httpsconnection.h"

#include "httplink.h"
#include "httpsrequestdelegate.h"
#include "requesturl.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <atomic>

namespace {

// Slot ids follow the task-id rule of HTTPS delegates: 1 .. kHttpsIdLimit, then 0.
std::atomic<unsigned int> slotIdCounter{0};

int nextSlotId()
{
    unsigned int current = slotIdCounter.load();
    unsigned int next;
    do {
        next = current + 1 > wirekit::tuning::kHttpsIdLimit ? 0 : current + 1;
    } while (!slotIdCounter.compare_exchange_weak(current, next));
    return static_cast<int>(next);
}

// One request at a time, each over a connection of its own, closed with it.
struct RequestSlot {
    QPointer<wirekit::HttpLink> link;
    HttpsRequestDelegate* delegate = nullptr;
    int id = 0;
    // Ends a request that runs too long; with no link, reports a request
    // that could not be sent.
    QTimer* timer = nullptr;
};

} // namespace

class HttpsConnectionPrivate {
public:
    explicit HttpsConnectionPrivate(HttpsConnection* owner) : owner(owner) {}

    void startRequest();
    void releaseSlot(RequestSlot& slot);

    HttpsConnection* owner;
    QList<RequestSlot> requestSlots;
    QList<HttpsRequestDelegate*> queue;
    int requestTimeoutMs = wirekit::tuning::kDefaultRequestTimeoutMs;
};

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
    const QUrl url(delegate->url());
    qDebug().noquote() << "HttpsConnectionPrivate::startRequest id =" << slot.id << "taskId =" << delegate->taskId()
                       << "url =" << wirekit::urlForLog(url) << "port =" << delegate->port();

    // Only https goes through here: the class promises an encrypted transfer.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty()) {
        qWarning().noquote() << "HttpsConnectionPrivate::startRequest refuses url =" << wirekit::urlForLog(url);
        slot.timer->start(0);
        return;
    }

    wirekit::HttpRequestHead head;
    head.method = delegate->isForcePost() ? "POST" : "GET";
    head.contentType = delegate->contentType().toUtf8();
    head.body = delegate->postData();
    head.keepAlive = false;
    slot.link = new wirekit::HttpLink(url, owner);
    QObject::connect(slot.link, &wirekit::HttpLink::finished, owner, &HttpsConnection::on_https_finished);
    slot.link->send(wirekit::httpRequestBytes(url, head), wirekit::HttpReplyLimits());
    slot.timer->start(requestTimeoutMs);
}

void HttpsConnectionPrivate::releaseSlot(RequestSlot& slot)
{
    slot.timer->stop();
    if (wirekit::HttpLink* link = slot.link) {
        QObject::disconnect(link, nullptr, owner, nullptr);
        link->abort();
        link->deleteLater();
    }
    slot.link = nullptr;
    delete slot.delegate;
    slot.delegate = nullptr;
}

HttpsConnection::HttpsConnection(QObject* parent, unsigned int count)
    : QObject(parent), m_d(std::make_unique<HttpsConnectionPrivate>(this))
{
    for (unsigned int i = 0; i < count; ++i) {
        RequestSlot slot;
        slot.id = nextSlotId();
        slot.timer = new QTimer(this);
        slot.timer->setSingleShot(true);
        const int index = static_cast<int>(i);
        connect(slot.timer, &QTimer::timeout, this, [this, index] { onSlotTimeout(index); });
        m_d->requestSlots.append(slot);
    }
}

HttpsConnection::~HttpsConnection()
{
    for (RequestSlot& slot : m_d->requestSlots)
        m_d->releaseSlot(slot);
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

void HttpsConnection::on_https_finished()
{
    auto* link = qobject_cast<wirekit::HttpLink*>(sender());
    if (!link)
        return;
    for (int i = 0; i < m_d->requestSlots.size(); ++i) {
        RequestSlot& slot = m_d->requestSlots[i];
        if (slot.link != link)
            continue;
        const int status = link->reply().status();
        const bool ok = link->succeeded() && wirekit::isSuccessStatus(status);
        QString errorText;
        if (!ok) {
            errorText = wirekit::failureText(link->failureText(), status);
            qWarning("HttpsConnection::on_https_finished id = %d failed: %s, status = %d", slot.id,
                     qUtf8Printable(errorText), status);
        }
        if (slot.delegate) {
            slot.delegate->setHttpStatus(status);
            slot.delegate->setErrorText(errorText);
        }
        finishSlot(i, ok, link->reply().takeBody());
        return;
    }
}

void HttpsConnection::onSlotTimeout(int slotIndex)
{
    RequestSlot& slot = m_d->requestSlots[slotIndex];
    if (!slot.delegate)
        return;
    if (wirekit::HttpLink* link = slot.link) {
        const int status = link->reply().status();
        qWarning("HttpsConnection::onSlotTimeout id = %d failed: time-out, status = %d", slot.id, status);
        slot.delegate->setHttpStatus(status);
        slot.delegate->setErrorText(QStringLiteral("time-out"));
        finishSlot(slotIndex, false, link->reply().takeBody());
        return;
    }
    // Refused before sending: an unusable address.
    slot.delegate->setErrorText(QStringLiteral("unusable url"));
    finishSlot(slotIndex, false, QByteArray());
}

void HttpsConnection::finishSlot(int slotIndex, bool ok, const QByteArray& body)
{
    if (HttpsRequestDelegate* delegate = m_d->requestSlots[slotIndex].delegate)
        delegate->onData(ok, body);
    // A receiver may have queued more requests; the slot list itself never changes.
    m_d->releaseSlot(m_d->requestSlots[slotIndex]);
    m_d->startRequest();
}
