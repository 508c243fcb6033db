#include "qhttpex.h"

#include "httplink.h"
#include "httprequestdelegate.h"
#include "replyfile.h"
#include "requesturl.h"
#include "wirekittuning.h"

#include <QPointer>
#include <QTimer>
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
        next = current <= wirekit::tuning::kHttpIdWrap ? current + 1 : 1;
    } while (!workerIdCounter.compare_exchange_weak(current, next));
    return next;
}

// A kept connection that the server closed without a byte of answer, as
// servers close connections they count as idle just when a request comes:
// the request goes once more, over a fresh connection.
bool isStaleKeptLink(const wirekit::HttpLink& link)
{
    const bool closed = link.socketError() == QAbstractSocket::RemoteHostClosedError ||
                        link.reply().refusal() == wirekit::HttpReplyReader::Refusal::CutShort;
    return link.wasKept() && !link.reply().hasStarted() && closed;
}

} // namespace

class QHttpExPrivate {
public:
    explicit QHttpExPrivate(QHttpEx* owner) : owner(owner), id(nextWorkerId()), timeoutTimer(new QTimer(owner))
    {
        timeoutTimer->setSingleShot(true);
        timeoutTimer->setInterval(wirekit::tuning::kDefaultRequestTimeoutMs);
    }

    QHttpEx* owner;
    HttpRequestDelegate* delegate = nullptr;
    bool free = true;
    unsigned int id;

    // The worker's connection; kept between requests while its replies end cleanly.
    QPointer<wirekit::HttpLink> link;
    QTimer* timeoutTimer;
    // The pool's time-out; a delegate may ask for its own.
    int poolTimeoutMs = wirekit::tuning::kDefaultRequestTimeoutMs;
    QUrl target;
    QByteArray request;
    wirekit::HttpReplyReader::Limits limits;
    bool retried = false;
    bool reading = false;
    QByteArray body;
    int status = 0;
    QString errorText;
    // Tells a late queued failure report from the current request.
    quint64 serial = 0;
};

QHttpEx::QHttpEx(QObject* parent)
    : QObject(parent), m_d(std::make_unique<QHttpExPrivate>(this))
{
    connect(m_d->timeoutTimer, &QTimer::timeout, this, &QHttpEx::onTimeout);
}

QHttpEx::~QHttpEx()
{
    close();
    dropLink();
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
    m_d->reading = false;
    m_d->retried = false;
    if (!m_d->delegate)
        return;

    const HttpRequestDelegate& delegate = *m_d->delegate;
    m_d->target = wirekit::requestUrl(delegate.url(), delegate.hasExplicitPort() ? delegate.port() : 0);
    if (!m_d->target.isValid()) {
        qWarning().noquote() << "QHttpEx::startRequest httpId =" << m_d->id
                             << "cannot send to url =" << wirekit::urlForLog(delegate.url());
        m_d->errorText = QStringLiteral("unusable url");
        // Reported from the event loop: whoever queued the delegate may still use it.
        QTimer::singleShot(0, this, [this, serial = m_d->serial] { finishWithoutReply(serial); });
        return;
    }

    wirekit::HttpRequestHead head;
    if (delegate.isForcePost()) {
        head.method = "POST";
        head.contentType = "application/x-www-form-urlencoded";
        head.body = delegate.postData();
    }
    m_d->request = wirekit::httpRequestBytes(m_d->target, head);
    m_d->limits.maxBodyBytes = delegate.maxReplyBytes();
    sendOverLink();
    m_d->timeoutTimer->start(delegate.requestTimeoutMs() > 0 ? delegate.requestTimeoutMs() : m_d->poolTimeoutMs);
    Q_EMIT stateChanged(Sending);
}

void QHttpEx::sendOverLink()
{
    if (!m_d->link || !m_d->link->canCarry(m_d->target)) {
        dropLink();
        m_d->link = new wirekit::HttpLink(m_d->target, this);
        connect(m_d->link, &wirekit::HttpLink::finished, this, &QHttpEx::onLinkFinished);
        connect(m_d->link, &wirekit::HttpLink::receiving, this, [this] {
            if (!m_d->reading) {
                m_d->reading = true;
                Q_EMIT stateChanged(Reading);
            }
        });
    }
    m_d->link->send(m_d->request, m_d->limits);
}

void QHttpEx::close()
{
    ++m_d->serial;
    m_d->timeoutTimer->stop();
    // A request given up leaves nothing on its connection for the next one.
    if (m_d->link && !m_d->link->canCarry(m_d->target))
        dropLink();
}

void QHttpEx::dropLink()
{
    if (wirekit::HttpLink* link = m_d->link) {
        m_d->link = nullptr;
        disconnect(link, nullptr, this, nullptr);
        link->abort();
        link->deleteLater();
    }
}

void QHttpEx::onTimeout()
{
    if (!m_d->link)
        return;
    m_d->status = m_d->link->reply().status();
    m_d->body = m_d->link->reply().takeBody();
    dropLink();
    m_d->errorText = QStringLiteral("time-out");
    qWarning("QHttpEx::onTimeout httpId = %u failed: time-out, status = %d", m_d->id, m_d->status);
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(true);
}

void QHttpEx::onLinkFinished()
{
    wirekit::HttpLink* link = m_d->link;
    if (!link || sender() != link)
        return;
    if (!link->succeeded() && !m_d->retried && isStaleKeptLink(*link)) {
        m_d->retried = true;
        qDebug("QHttpEx::onLinkFinished httpId = %u: the kept connection was closed, sent again", m_d->id);
        dropLink();
        sendOverLink();
        return;
    }
    m_d->timeoutTimer->stop();
    m_d->status = link->reply().status();
    m_d->body = link->reply().takeBody();
    bool ok = link->succeeded() && wirekit::isSuccessStatus(m_d->status);
    if (!ok) {
        m_d->errorText = wirekit::failureText(link->failureText(), m_d->status);
        qWarning("QHttpEx::onLinkFinished httpId = %u failed: %s, status = %d", m_d->id,
                 qUtf8Printable(m_d->errorText), m_d->status);
    } else if (m_d->delegate && !m_d->delegate->targetFile().isEmpty()) {
        ok = wirekit::saveReplyToFile(m_d->delegate->targetFile(), m_d->body);
        if (!ok)
            m_d->errorText = QStringLiteral("the reply could not be stored");
    }
    // A connection that did not end cleanly carries nothing more.
    if (!link->canCarry(m_d->target))
        dropLink();
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(!ok);
}

void QHttpEx::finishWithoutReply(quint64 serial)
{
    if (serial != m_d->serial)
        return;
    qWarning("QHttpEx::finishWithoutReply httpId = %u failed: %s", m_d->id, qUtf8Printable(m_d->errorText));
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(true);
}
