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
    connect(d_func()->timeoutTimer, &QTimer::timeout, this, &QHttpEx::onTimeout);
}

QHttpEx::~QHttpEx()
{
    close();
}

unsigned int QHttpEx::id() const { return d_func()->id; }
bool QHttpEx::free() const { return d_func()->free; }
void QHttpEx::setFree(bool free) { d_func()->free = free; }
void QHttpEx::setHttpRequest(HttpRequestDelegate* delegate) { d_func()->delegate = delegate; }
HttpRequestDelegate* QHttpEx::httpRequestHeader() const { return d_func()->delegate; }
int QHttpEx::statusCode() const { return d_func()->status; }
QString QHttpEx::errorText() const { return d_func()->errorText; }

QByteArray QHttpEx::readAll()
{
    return std::exchange(d_func()->body, QByteArray());
}

void QHttpEx::setRequestTimeoutMs(int timeoutMs)
{
    if (timeoutMs <= 0) {
        qWarning("QHttpEx::setRequestTimeoutMs ignores %d ms: every request needs a time-out", timeoutMs);
        return;
    }
    d_func()->poolTimeoutMs = timeoutMs;
}

int QHttpEx::requestTimeoutMs() const { return d_func()->poolTimeoutMs; }

void QHttpEx::startRequest()
{
    Q_D(QHttpEx);
    close();
    d->body.clear();
    d->status = 0;
    d->abandon = Abandon::None;
    d->errorText.clear();
    d->reading = false;
    if (!d->delegate)
        return;

    const HttpRequestDelegate& delegate = *d->delegate;
    const QUrl target = wirekit::requestUrl(delegate.url(), delegate.hasExplicitPort() ? delegate.port() : 0);
    if (!target.isValid()) {
        qWarning().noquote() << "QHttpEx::startRequest httpId =" << d->id
                             << "cannot send to url =" << wirekit::urlForLog(delegate.url());
        d->abandon = Abandon::BadUrl;
        // Reported from the event loop: whoever queued the delegate may still use it.
        QTimer::singleShot(0, this, [this, serial = d->serial] { finishWithoutReply(serial); });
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
        d->reply = d->manager->post(request, delegate.postData());
    } else {
        d->reply = d->manager->get(request);
    }
    connect(d->reply, &QNetworkReply::metaDataChanged, this, &QHttpEx::onMetaDataChanged);
    connect(d->reply, &QNetworkReply::readyRead, this, &QHttpEx::onReadyRead);
    connect(d->reply, &QNetworkReply::finished, this, &QHttpEx::onReplyFinished);
    d->timeoutTimer->start(delegate.requestTimeoutMs() > 0 ? delegate.requestTimeoutMs() : d->poolTimeoutMs);
    Q_EMIT stateChanged(Sending);
}

void QHttpEx::close()
{
    Q_D(QHttpEx);
    ++d->serial;
    d->timeoutTimer->stop();
    if (QNetworkReply* reply = d->reply) {
        d->reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void QHttpEx::onMetaDataChanged()
{
    Q_D(QHttpEx);
    if (!d->reading) {
        d->reading = true;
        Q_EMIT stateChanged(Reading);
    }
    const qint64 limit = d->delegate ? d->delegate->maxReplyBytes() : 0;
    const QVariant length = d->reply->header(QNetworkRequest::ContentLengthHeader);
    if (limit > 0 && length.isValid() && length.toLongLong() > limit) {
        d->abandon = Abandon::TooLarge;
        d->reply->abort();
    }
}

void QHttpEx::onReadyRead()
{
    Q_D(QHttpEx);
    const qint64 limit = d->delegate ? d->delegate->maxReplyBytes() : 0;
    const QByteArray chunk = d->reply->readAll();
    if (limit > 0 && d->body.size() + chunk.size() > limit) {
        d->abandon = Abandon::TooLarge;
        d->reply->abort();
        return;
    }
    d->body += chunk;
}

void QHttpEx::onTimeout()
{
    Q_D(QHttpEx);
    if (!d->reply)
        return;
    d->abandon = Abandon::TimedOut;
    d->reply->abort();
}

void QHttpEx::onReplyFinished()
{
    Q_D(QHttpEx);
    QNetworkReply* reply = d->reply;
    if (!reply || sender() != reply)
        return;
    d->timeoutTimer->stop();
    d->reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();

    d->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (d->abandon == Abandon::None && reply->isOpen())
        d->body += reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    bool ok = d->abandon == Abandon::None && error == QNetworkReply::NoError && wirekit::isSuccessStatus(d->status);
    if (!ok) {
        // errorString() would repeat the whole URL, query included.
        d->errorText = d->abandon == Abandon::None ? wirekit::failureText(error, d->status)
                                                   : QString::fromLatin1(abandonText(d->abandon));
        qWarning("QHttpEx::onReplyFinished httpId = %u failed: %s, network error = %d, status = %d", d->id,
                 qUtf8Printable(d->errorText), int(error), d->status);
    } else if (d->delegate && !d->delegate->targetFile().isEmpty()) {
        ok = wirekit::saveReplyToFile(d->delegate->targetFile(), d->body);
        if (!ok)
            d->errorText = QStringLiteral("the reply could not be stored");
    }
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(!ok);
}

void QHttpEx::finishWithoutReply(quint64 serial)
{
    Q_D(QHttpEx);
    if (serial != d->serial || d->reply)
        return;
    d->errorText = QString::fromLatin1(abandonText(d->abandon));
    qWarning("QHttpEx::finishWithoutReply httpId = %u failed: %s", d->id, abandonText(d->abandon));
    Q_EMIT stateChanged(Unconnected);
    Q_EMIT done(true);
}
