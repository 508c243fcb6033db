#include "httpsconnection.h"

#include "httpsrequestdelegate.h"
#include "requesturl.h"
#include "tlsconfiguration.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

struct RequestSlot {
    QPointer<QNetworkAccessManager> manager;
    QPointer<QNetworkReply> reply;
    HttpsRequestDelegate* delegate = nullptr;
    int id = 0;
    // Ends a request that runs too long; with no reply, reports a request
    // that could not be sent.
    QTimer* timer = nullptr;
    bool timedOut = false;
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
        const RequestSlot& candidate = requestSlots.at(i);
        if (!candidate.delegate && (!candidate.reply || !candidate.reply->isRunning())) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;

    RequestSlot& slot = requestSlots[index];
    HttpsRequestDelegate* delegate = queue.takeFirst();
    slot.delegate = delegate;
    slot.timedOut = false;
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

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, delegate->contentType());
    request.setSslConfiguration(wirekit::verifiedTlsConfiguration());
    slot.manager = new QNetworkAccessManager;
    slot.manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (delegate->isForcePost()) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, delegate->postData().size());
        slot.reply = slot.manager->post(request, delegate->postData());
    } else {
        slot.reply = slot.manager->get(request);
    }
    QObject::connect(slot.reply, &QNetworkReply::finished, owner, &HttpsConnection::on_https_finished);
    slot.timer->start(requestTimeoutMs);
}

void HttpsConnectionPrivate::releaseSlot(RequestSlot& slot)
{
    slot.timer->stop();
    if (QNetworkReply* reply = slot.reply) {
        QObject::disconnect(reply, nullptr, owner, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    if (slot.manager)
        slot.manager->deleteLater();
    slot.reply = nullptr;
    slot.manager = nullptr;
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
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    for (int i = 0; i < m_d->requestSlots.size(); ++i) {
        RequestSlot& slot = m_d->requestSlots[i];
        if (slot.reply != reply)
            continue;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        const bool ok = !slot.timedOut && error == QNetworkReply::NoError && wirekit::isSuccessStatus(status);
        QString errorText;
        if (!ok) {
            // errorString() would repeat the whole URL, query included.
            errorText = slot.timedOut ? QStringLiteral("time-out") : wirekit::failureText(error, status);
            qWarning("HttpsConnection::on_https_finished id = %d failed: %s, network error = %d, status = %d",
                     slot.id, qUtf8Printable(errorText), int(error), status);
        }
        if (slot.delegate) {
            slot.delegate->setHttpStatus(status);
            slot.delegate->setErrorText(errorText);
        }
        // An aborted reply is closed and has nothing more to read.
        finishSlot(i, ok, reply->isOpen() ? reply->readAll() : QByteArray());
        return;
    }
}

void HttpsConnection::onSlotTimeout(int slotIndex)
{
    RequestSlot& slot = m_d->requestSlots[slotIndex];
    if (slot.reply) {
        slot.timedOut = true;
        slot.reply->abort(); // finishes through on_https_finished
        return;
    }
    // Refused before sending: an unusable address.
    if (slot.delegate) {
        slot.delegate->setErrorText(QStringLiteral("unusable url"));
        finishSlot(slotIndex, false, QByteArray());
    }
}

void HttpsConnection::finishSlot(int slotIndex, bool ok, const QByteArray& body)
{
    if (HttpsRequestDelegate* delegate = m_d->requestSlots[slotIndex].delegate)
        delegate->onData(ok, body);
    // A receiver may have queued more requests; the slot list itself never changes.
    m_d->releaseSlot(m_d->requestSlots[slotIndex]);
    m_d->startRequest();
}
