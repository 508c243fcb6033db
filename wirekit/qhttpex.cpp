#include "qhttpex.h"

#include "httprequestdelegate.h"
#include "replyfile.h"
#include "requesturl.h"
#include "tlsconfiguration.h"
#include "wirekittuning.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

// Why a request failed before its reply could say so itself.
enum class Abandon { None, BadUrl, TimedOut, TooLarge };

const char* abandonText(Abandon reason)
{
    switch (reason) {
    case Abandon::None: return "none";
    case Abandon::BadUrl: return "unusable url";
    case Abandon::TimedOut: return "time-out";
    case Abandon::TooLarge: return "reply too large";
    }
    return "?";
}

} // namespace

class QHttpExPrivate {
public:
    explicit QHttpExPrivate(QHttpEx* owner)
        : owner(owner), id(nextWorkerId()), manager(new QNetworkAccessManager(owner)), timeoutTimer(new QTimer(owner))
    {
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        timeoutTimer->setSingleShot(true);
        timeoutTimer->setInterval(wirekit::tuning::kDefaultRequestTimeoutMs);
    }

    QHttpEx* owner;
    HttpRequestDelegate* delegate = nullptr;
    bool free = true;
    unsigned int id;

    QNetworkAccessManager* manager;
    QTimer* timeoutTimer;
    // The pool's time-out; a delegate may ask for its own.
    int poolTimeoutMs = wirekit::tuning::kDefaultRequestTimeoutMs;
    QPointer<QNetworkReply> reply;
    QByteArray body;
    int status = 0;
    Abandon abandon = Abandon::None;
    QString errorText;
    // Tells a late queued failure report from the current request.
    quint64 serial = 0;
    bool reading = false;
};

QHttpEx::QHttpEx(QObject* parent)
    : QObject(parent), m_d(std::make_unique<QHttpExPrivate>(this))
{
    connect(m_d->timeoutTimer, &QTimer::timeout, this, &QHttpEx::onTimeout);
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
    m_d->abandon = Abandon::None;
    m_d->errorText.clear();
    m_d->reading = false;
    if (!m_d->delegate)
        return;

    const HttpRequestDelegate& delegate = *m_d->delegate;
    const QUrl target = wirekit::requestUrl(delegate.url(), delegate.hasExplicitPort() ? delegate.port() : 0);
    if (!target.isValid()) {
        qWarning().noquote() << "QHttpEx::startRequest httpId =" << m_d->id
                             << "cannot send to url =" << wirekit::urlForLog(delegate.url());
        m_d->abandon = Abandon::BadUrl;
        // Reported from the event loop: whoever queued the delegate may still use it.
        QTimer::singleShot(0, this, [this, serial = m_d->serial] { finishWithoutReply(serial); });
        return;
    }

    QNetworkRequest request(target);
    // Bodies are delivered as the server stores them (the platform's are gzip of their own).
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (target.scheme() == QLatin1String("https"))
        request.setSslConfiguration(wirekit::verifiedTlsConfiguration());
    if (delegate.isForcePost()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        m_d->reply = m_d->manager->post(request, delegate.postData());
    } else {
        m_d->reply = m_d->manager->get(request);
    }
    connect(m_d->reply, &QNetworkReply::metaDataChanged, this, &QHttpEx::onMetaDataChanged);
    connect(m_d->reply, &QNetworkReply::readyRead, this, &QHttpEx::onReadyRead);
    connect(m_d->reply, &QNetworkReply::finished, this, &QHttpEx::onReplyFinished);
    m_d->timeoutTimer->start(delegate.requestTimeoutMs() > 0 ? delegate.requestTimeoutMs() : m_d->poolTimeoutMs);
    Q_EMIT stateChanged(Sending);
}

void QHttpEx::close()
{
    ++m_d->serial;
    m_d->timeoutTimer->stop();
    if (QNetworkReply* reply = m_d->reply) {
        m_d->reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void QHttpEx::onMetaDataChanged()
{
    if (!m_d->reading) {
        m_d->reading = true;
        Q_EMIT stateChanged(Reading);
    }
    const qint64 limit = m_d->delegate ? m_d->delegate->maxReplyBytes() : 0;
    const QVariant length = m_d->reply->header(QNetworkRequest::ContentLengthHeader);
    if (limit > 0 && length.isValid() && length.toLongLong() > limit) {
        m_d->abandon = Abandon::TooLarge;
        m_d->reply->abort();
    }
}

void QHttpEx::onReadyRead()
{
    const qint64 limit = m_d->delegate ? m_d->delegate->maxReplyBytes() : 0;
    const QByteArray chunk = m_d->reply->readAll();
    if (limit > 0 && m_d->body.size() + chunk.size() > limit) {
        m_d->abandon = Abandon::TooLarge;
        m_d->reply->abort();
        return;
    }
    m_d->body += chunk;
}

void QHttpEx::onTimeout()
{
    if (!m_d->reply)
        return;
    m_d->abandon = Abandon::TimedOut;
    m_d->reply->abort();
}

void QHttpEx::onReplyFinished()
{
    QNetworkReply* reply = m_d->reply;
    if (!reply || sender() != reply)
        return;
    m_d->timeoutTimer->stop();
    m_d->reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();

    m_d->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_d->abandon == Abandon::None && reply->isOpen())
        m_d->body += reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    bool ok = m_d->abandon == Abandon::None && error == QNetworkReply::NoError && wirekit::isSuccessStatus(m_d->status);
    if (!ok) {
        // errorString() would repeat the whole URL, query included.
        m_d->errorText = m_d->abandon == Abandon::None ? wirekit::failureText(error, m_d->status)
                                                   : QString::fromLatin1(abandonText(m_d->abandon));
        qWarning("QHttpEx::onReplyFinished httpId = %u failed: %s, network error = %d, status = %d", m_d->id,
                 qUtf8Printable(m_d->errorText), int(error), m_d->status);
    } else if (m_d->delegate && !m_d->delegate->targetFile().isEmpty()) {
        ok = wirekit::saveReplyToFile(m_d->delegate->targetFile(), m_d->body);
        if (!ok)
            m_d->errorText = QStringLiteral("the reply could not be stored");
    }
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(!ok);
}

void QHttpEx::finishWithoutReply(quint64 serial)
{
    if (serial != m_d->serial || m_d->reply)
        return;
    m_d->errorText = QString::fromLatin1(abandonText(m_d->abandon));
    qWarning("QHttpEx::finishWithoutReply httpId = %u failed: %s", m_d->id, abandonText(m_d->abandon));
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(true);
}
